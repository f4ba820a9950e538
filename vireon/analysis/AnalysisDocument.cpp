/*
 * Holds one record from the database in its own vectors and keeps the record entry's pointers and
 * counts aimed at them. Load decodes the stored blobs and builds the beat marks. Each beat edit
 * pushes a snapshot for Undo and flags the document as edited. Recalculate turns the marks back
 * into intervals and runs the HRV engine, and Save re-analyses pending beat edits before writing.
 * Whenever a vector is reassigned, PointIntoBuffers must run again, or the record entry keeps
 * pointing at freed storage.
 */
#include "vireon/analysis/AnalysisDocument.h"

#include <algorithm>
#include <string>
#include <utility>

#include "vireon/common/BeatTypes.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

namespace {

// The engine analyses nothing below this many intervals (of more than 0 samples).
constexpr size_t kFewestAnalysed = 50;

// A serial number of -1 is what HasRecord reads as no record.
RecordEntry NoRecord() {
    RecordEntry entry;
    entry.serialno = -1;
    return entry;
}

// The spectrum blob: four arrays of equal length, back to back; its length alone
// gives theirs.
void DecodeSpectra(std::span<const unsigned char> bytes, std::array<std::vector<float>, 4>& spectra) {
    // count is the number of words per array, by integer division: a blob of 1024 words gives four
    // arrays of 256, and array s starts at word s*256.
    const size_t count = bytes.size() / (spectra.size() * le::kWordBytes);
    for (size_t s = 0; s < spectra.size(); ++s) {
        spectra[s].resize(count);
        le::DecodeFloatsInto(bytes.data() + s * count * le::kWordBytes, spectra[s]);
    }
}

// The time-domain values of the series as recorded, for a series too short for the
// whole analysis: values 0..53 of `result` that the engine can compute from it.
void TimeDomainOnly(std::span<const int32_t> intervals, std::span<const int32_t> types, Reporter& reporter,
                    HrvResult& result) {
    // Each interval in samples becomes milliseconds at 250 samples per second, so 200 samples
    // become 800.0 ms, and its type goes along as a float flag. Pairing stops at the shorter of
    // the two spans.
    std::vector<float> rr, flags;
    for (size_t i = 0; i < intervals.size() && i < types.size(); ++i) {
        if (intervals[i] <= 0) continue;  // left out, as the engine leaves it out
        rr.push_back(4.0f * static_cast<float>(intervals[i]));
        flags.push_back(static_cast<float>(types[i]));
    }
    // A separate engine computes only the time domain, and only indices 0 through SDHR are copied,
    // so any other values in result stay as they were.
    CHrvEngine engine(reporter);
    engine.TimeDomain(rr, flags, false);
    for (int i = 0; i <= hrv_index::SDHR; ++i) result.value[i] = engine.Result().value[i];
}

}  // namespace

AnalysisDocument::AnalysisDocument(Reporter& reporter, std::filesystem::path databaseFile)
    : reporter_(reporter), databaseFile_(std::move(databaseFile)), record_(NoRecord()) {}

bool AnalysisDocument::OpenDatabase(CRecordDatabase& db) {
    return databaseFile_.empty() ? db.OpenOrCreateDefault() : db.OpenOrCreate(databaseFile_);
}

void AnalysisDocument::Clear() {
    record_ = NoRecord();
    user_.reset();
    samples_.clear();
    intervals_.clear();
    types_.clear();
    trend_.clear();
    for (auto& s : spectra_) s.clear();
    marks_.clear();
    beatsEdited_ = false;
    history_.clear();
}

bool AnalysisDocument::Load(int32_t serialno) {
    // Clearing first means every failure below leaves the document with no record.
    Clear();
    std::optional<RecordEntry> fields;
    std::optional<StoredRecordRow> row;
    std::optional<UserRecord> user;
    {
        CRecordDatabase db(reporter_);
        if (!OpenDatabase(db)) return false;
        if (!db.LoadRecordFields(serialno, fields) || !db.LoadRecordRaw(serialno, row)) return false;
        if (fields && !db.LoadUser(fields->patientno, user)) return false;
    }
    if (!fields || !row) {
        const std::string where =
            databaseFile_.empty() ? DefaultDatabasePath().string() : databaseFile_.string();
        reporter_.Report(kCaptionAttention,
                         "Record " + std::to_string(serialno) + " is not in the database " + where,
                         ReportIcon::Warning);
        return false;
    }

    record_ = std::move(*fields);
    user_ = std::move(user);
    // The loaded record starts unmodified, whatever flag it was stored with.
    record_.modified = 0;
    const RecordBlobSet& blobs = row->blobs;
    samples_ = le::DecodeFloats(blobs.blobs[RecordBlobSet::Ecg]);
    RriSignedToIntervals(le::DecodeInts(blobs.blobs[RecordBlobSet::Qrs]), intervals_, types_);
    trend_ = le::DecodeInts(blobs.blobs[RecordBlobSet::Trend]);
    DecodeSpectra(blobs.blobs[RecordBlobSet::Graphic], spectra_);
    // Marks are built only when there are intervals, so a record without intervals has no marks,
    // not even its first beat.
    if (!intervals_.empty()) marks_ = MarksFromIntervals(record_.firstBeat, intervals_, types_);
    PointIntoBuffers();
    return true;
}

bool AnalysisDocument::Show(int32_t serialno) {
    if (HasRecord() && !Save()) return false;
    if (serialno == -1) {
        Clear();
        return true;
    }
    return Load(serialno);
}

bool AnalysisDocument::Save() {
    if (!HasRecord()) return true;
    // Pending beat edits are re-analysed with a fresh trend. EndEdit has already set modified, so
    // they are always written.
    if (beatsEdited_) Recalculate(true);
    if (!Modified()) return true;
    CRecordDatabase db(reporter_);
    if (!OpenDatabase(db) || !db.UpdateRecordAnalysis(record_)) return false;
    record_.modified = 0;
    history_.clear();
    return true;
}

void AnalysisDocument::PointIntoBuffers() {
    // An empty vector gives nullptr rather than its data() pointer.
    auto refer = [](auto& buffer) { return buffer.empty() ? nullptr : buffer.data(); };
    record_.pSamples = refer(samples_);
    record_.pIntervals = refer(intervals_);
    record_.pIntervalTypes = refer(types_);
    record_.intervalCount = static_cast<int32_t>(intervals_.size());
    record_.pTrend = refer(trend_);
    record_.trendCount = static_cast<int32_t>(trend_.size());
    for (size_t s = 0; s < spectra_.size(); ++s) record_.pSpectra[s] = refer(spectra_[s]);
}

void AnalysisDocument::Recalculate(bool redetrend) {
    if (!HasRecord()) return;
    // The record entry must point at the new intervals before the engine runs, because the engine
    // reads them through record_. Without redetrend, the old trend stays in place for it.
    MarkedSeries series = SeriesFromMarks(marks_);
    intervals_ = std::move(series.intervals);
    types_ = std::move(series.types);
    record_.firstBeat = series.firstBeat;
    if (redetrend) trend_.clear();
    for (auto& s : spectra_) s.clear();
    PointIntoBuffers();

    CHrvEngine engine(reporter_);
    engine.HRV(record_, redetrend);

    // Only what the engine produced: its trend (one value per interval) and the
    // first N/2 values of each spectrum.
    const std::vector<int32_t>& trend = engine.Trend();
    // Only as many trend values as there are intervals are kept: with 300 intervals, 300 values.
    trend_.assign(trend.begin(),
                  trend.begin() + static_cast<std::ptrdiff_t>(std::min(trend.size(), intervals_.size())));
    // half is N/2 from the engine's result. For example, an N of 512 keeps 256 values of each
    // spectrum, and a non-positive N keeps none.
    const size_t half = record_.hrv.N > 0 ? static_cast<size_t>(record_.hrv.N / 2) : 0;
    for (size_t s = 0; s < spectra_.size(); ++s) {
        const std::vector<float>& spectrum = engine.Spectrum(static_cast<SpectrumIndex>(s));
        spectra_[s].assign(spectrum.begin(),
                           spectrum.begin() + static_cast<std::ptrdiff_t>(std::min(half, spectrum.size())));
    }
    // Intervals of 0 or fewer samples are not counted, matching what the engine analyses. Below
    // 50, the time-domain values are recomputed from the series by TimeDomainOnly.
    const auto analysed =
        std::count_if(intervals_.begin(), intervals_.end(), [](int32_t v) { return v > 0; });
    if (static_cast<size_t>(analysed) < kFewestAnalysed)
        TimeDomainOnly(intervals_, types_, reporter_, record_.hrv);
    PointIntoBuffers();
    beatsEdited_ = false;
}

std::optional<SettingProblem> AnalysisDocument::SetConfig(const AnalysisConfig& config) {
    // RS is set to the record's own value before the check, so the caller cannot change it.
    AnalysisConfig next = config;
    next.RS = record_.config.RS;
    if (auto problem = CheckAnalysisConfig(next)) return problem;
    const AnalysisConfig& now = record_.config;
    // Only these nine fields decide the update. When all of them match, record_.config and
    // modified stay as they were, even if other fields differ.
    const bool same = next.VLF1 == now.VLF1 && next.VLF2 == now.VLF2 && next.LF1 == now.LF1 &&
                      next.LF2 == now.LF2 && next.HF1 == now.HF1 && next.HF2 == now.HF2 &&
                      next.Method == now.Method && next.Lamda == now.Lamda && next.AROrder == now.AROrder;
    if (!same) {
        record_.config = next;
        record_.modified = 1;
    }
    return std::nullopt;
}

void AnalysisDocument::SetFinding(const std::string& finding) {
    if (finding == record_.finding) return;
    record_.finding = finding;
    record_.modified = 1;
}

AnalysisDocument::Snapshot AnalysisDocument::Take() const {
    // config is stored so Undo can tell which settings changed since the edit. Restore does not
    // put it back.
    return Snapshot{marks_,   beatsEdited_, intervals_,     types_,           trend_,
                    spectra_, record_.hrv,  record_.config, record_.firstBeat};
}

void AnalysisDocument::Restore(Snapshot snapshot) {
    marks_ = std::move(snapshot.marks);
    beatsEdited_ = snapshot.beatsEdited;
    intervals_ = std::move(snapshot.intervals);
    types_ = std::move(snapshot.types);
    trend_ = std::move(snapshot.trend);
    spectra_ = std::move(snapshot.spectra);
    record_.hrv = snapshot.hrv;
    record_.firstBeat = snapshot.firstBeat;
    PointIntoBuffers();
}

// This is called before the change, so the snapshot holds the state the edit replaces.
void AnalysisDocument::BeginEdit() { history_.push_back(Take()); }

void AnalysisDocument::EndEdit() {
    beatsEdited_ = true;
    record_.modified = 1;
}

bool AnalysisDocument::ToggleBeat(size_t index) {
    // Mark 0 ends no interval, so it has no flag to toggle.
    if (index == 0 || index >= marks_.size()) return false;
    BeginEdit();
    BeatMark& mark = marks_[index];
    mark.flag = mark.flag == kBeatNormal ? kBeatNonNormal : kBeatNormal;
    EndEdit();
    return true;
}

bool AnalysisDocument::DeleteBeat(size_t index) {
    if (index >= marks_.size()) return false;
    BeginEdit();
    // For example, deleting mark 1 of marks at positions 0, 800 and 1600 leaves one interval of
    // 400 samples.
    marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(index));
    // The first mark begins the series and carries no interval of its own.
    if (index == 0 && !marks_.empty()) marks_.front().flag = kBeatNormal;
    EndEdit();
    return true;
}

bool AnalysisDocument::InsertBeatAt(int32_t sample) {
    if (!HasRecord()) return false;
    const std::optional<int32_t> peak = PeakNear(samples_, sample);
    if (!peak) return false;
    const auto later = std::find_if(marks_.begin(), marks_.end(), [&](const BeatMark& m) {
        // Positions are divided back to whole samples, so this finds the first mark at or after
        // the peak sample.
        return m.position / kPositionPerSample >= *peak;
    });
    // A mark already on that sample refuses the insert. Otherwise the new mark goes before the
    // later one, or at the end, which keeps position order.
    if (later != marks_.end() && later->position / kPositionPerSample == *peak) return false;
    const auto at = later - marks_.begin();
    BeginEdit();
    marks_.insert(marks_.begin() + at, BeatMark{kPositionPerSample * *peak, kBeatNormal});
    EndEdit();
    return true;
}

bool AnalysisDocument::Undo() {
    if (history_.empty()) return false;
    Snapshot last = std::move(history_.back());
    history_.pop_back();
    // Settings changed since the edit stay; the restored beats are analysed with them.
    const AnalysisConfig config = record_.config;
    const AnalysisConfig before = last.config;
    Restore(std::move(last));
    // A change of Method or Lamda needs a new trend, and a change of bands or AR order needs only
    // new spectra. With neither, the restored results are used as they were stored.
    const bool newTrend = config.Method != before.Method || config.Lamda != before.Lamda;
    const bool newSpectra = config.VLF1 != before.VLF1 || config.VLF2 != before.VLF2 ||
                            config.LF1 != before.LF1 || config.LF2 != before.LF2 ||
                            config.HF1 != before.HF1 || config.HF2 != before.HF2 ||
                            config.AROrder != before.AROrder;
    if (newTrend || newSpectra) Recalculate(newTrend);
    record_.modified = 1;
    return true;
}

}  // namespace vireon
