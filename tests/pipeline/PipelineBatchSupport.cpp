/*
 * Builds the batch fixture and the reference that stored results are compared with. SetUp creates
 * a database with one user, whose serial number becomes owner_. Synth and CopyIn put raw files in
 * the download folder, Process runs FileProcess for that owner, and Stored reads every record back
 * from the database in serial order. ComputeReference runs the signal library and the HRV engine
 * by hand on one raw file, and ExpectStoredEqualsReference compares a stored record with that
 * result field by field and blob by blob.
 */
#include "tests/pipeline/PipelineBatchSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/ecg-synth/SynthFiles.h"
#include "vexa/VexaI.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/RawRecordFile.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/RecordBlobs.h"

namespace vireon::test {

synth::SynthOptions Recording(uint64_t seed) {
    synth::SynthOptions o;
    o.seed = seed;
    o.year = 2024;
    o.month = 5;
    o.day = 17;
    o.hour = 7;
    o.minute = 30;
    return o;
}

fs::path RealRecording(const std::string& name) {
    const fs::path p = fs::path(VIREON_TEST_DATA) / "mitdb" / name;
    // An empty path, not an error, lets a caller skip when the test data is not present.
    return fs::exists(p) ? p : fs::path();
}

std::vector<unsigned char> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Reference ComputeReference(const fs::path& raw, const AnalysisConfig& config) {
    Reference ref;
    RawRecord record;
    EXPECT_EQ(ReadRawRecordFile(raw, record), FileStatus::Ok);
    const int64_t l = record.inputWords;
    // There are two output samples per input word. The remainder modulo 75000 is dropped from the
    // front so that the kept length is a whole number of 75000-sample blocks: 75001 words give
    // 150002 samples, offset 2 and length 150000, and fewer than 37500 words give length 0.
    const int64_t total = 2 * l;
    ref.offset = total % 75000;
    ref.length = total - ref.offset;

    std::vector<float> out(static_cast<size_t>(total));
    CVexaI vexa;
    vexa.SignalProcess(record.input.data(), out.data(), static_cast<int>(l), 0.075f);
    // Only the kept window goes into ecg, each sample scaled by 0.02.
    for (int64_t i = ref.offset; i < ref.offset + ref.length; ++i)
        ref.ecg.push_back(out[static_cast<size_t>(i)] * 0.02f);

    std::vector<int32_t> positions;
    std::vector<int32_t> beatTypes;
    for (int32_t j = 0; j < vexa.m_nBeatCount; ++j) {
        const int32_t p = vexa.m_pBeatPos[j];
        // Positions of -1 are skipped, and the strict bounds also leave out beats on the window's
        // edges; the beats that are kept are renumbered from the window's start.
        if (p != -1 && p > ref.offset && p < ref.offset + ref.length) {
            positions.push_back(static_cast<int32_t>(p - ref.offset));
            beatTypes.push_back(vexa.m_pBeatType[j]);
        }
    }
    if (!positions.empty()) ref.firstBeat = positions[0];
    // Each interval runs between two neighbouring beats and takes the earlier beat's type, so n
    // beats give n - 1 intervals and the last beat's type is not used.
    for (size_t t = 0; t + 1 < positions.size(); ++t) {
        ref.intervals.push_back(positions[t + 1] - positions[t]);
        ref.types.push_back(beatTypes[t]);
    }

    RecordEntry entry;
    entry.config = config;
    entry.intervalCount = static_cast<int32_t>(ref.intervals.size());
    entry.firstBeat = ref.firstBeat;
    // The entry points into ref's vectors, which stay alive and unchanged through the HRV call
    // below.
    entry.pIntervals = ref.intervals.data();
    entry.pIntervalTypes = ref.types.data();
    CHrvEngine engine;
    engine.HRV(entry, true);
    ref.hrv = entry.hrv;
    // Trend and spectra are read only when N is above zero, and each spectrum is cut to its first
    // N / 2 values.
    if (ref.hrv.N > 0) {
        ref.trend = engine.Trend();
        for (SpectrumIndex s : {kFftRaw, kArRaw, kFftDetrended, kArDetrended}) {
            const std::vector<float>& spectrum = engine.Spectrum(s);
            ref.psd.insert(ref.psd.end(), spectrum.begin(), spectrum.begin() + ref.hrv.N / 2);
        }
    }
    return ref;
}

std::vector<float> Floats(const std::vector<unsigned char>& bytes) {
    // Trailing bytes beyond a multiple of four are dropped; the guard skips memcpy on an empty
    // vector.
    std::vector<float> v(bytes.size() / 4);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

std::vector<int32_t> Words(const std::vector<unsigned char>& bytes) { return le::DecodeInts(bytes); }

// The stored record equals what the library and the engine give when run by hand.
void ExpectStoredEqualsReference(const StoredRecord& r, const Reference& ref, const AnalysisConfig& config) {
    EXPECT_EQ(r.summary.length, ref.length);
    EXPECT_EQ(r.fields.intervalCount, static_cast<int32_t>(ref.intervals.size()));
    EXPECT_EQ(r.fields.firstBeat, ref.firstBeat);
    EXPECT_EQ(r.fields.gain, 1.0f);
    EXPECT_EQ(r.summary.type, "No");
    EXPECT_EQ(r.summary.finding, "");
    // Only the config bytes before the member RS are compared; RS and everything after it may
    // differ.
    EXPECT_EQ(std::memcmp(&r.fields.config, &config, offsetof(AnalysisConfig, RS)), 0);
    EXPECT_EQ(Floats(r.blobs.blobs[RecordBlobSet::Ecg]), ref.ecg);
    EXPECT_EQ(Words(r.blobs.blobs[RecordBlobSet::Qrs]), Words(blob::EncodeQrs(ref.intervals, ref.types)));
    // Values 0 to 53 and 58 are compared; values 54 to 57 are not.
    for (int i = 0; i <= 53; ++i) EXPECT_EQ(r.fields.hrv.value[i], ref.hrv.value[i]) << "value " << i;
    EXPECT_EQ(r.fields.hrv.value[58], ref.hrv.value[58]);
    EXPECT_EQ(r.fields.hrv.N, ref.hrv.N);
    EXPECT_EQ(Words(r.blobs.blobs[RecordBlobSet::Trend]), ref.trend);
    EXPECT_EQ(Floats(r.blobs.blobs[RecordBlobSet::Graphic]), ref.psd);
}

void BatchTest::SetUp() {
    ASSERT_FALSE(dir_.Path().empty());
    database_ = dir_.Path() / "database.db";
    work_ = dir_.Path() / "work";
    rejected_ = dir_.Path() / "rejected";
    fs::create_directories(work_);
    fs::create_directories(dir_.Path() / "download");
    // The user P-1 is what the CLI tests pass with --user; InsertUser is expected to fill in
    // serialno, which must be positive.
    CRecordDatabase db(reporter_);
    ASSERT_TRUE(db.OpenOrCreate(database_));
    UserRecord user;
    user.name = "demo@example.org";
    user.id = "P-1";
    ASSERT_TRUE(db.InsertUser(user));
    owner_ = user.serialno;
    ASSERT_GT(owner_, 0);
}

fs::path BatchTest::Synth(const std::string& name, synth::SynthOptions options) {
    const fs::path p = Raw(name);
    EXPECT_TRUE(synth::WriteRawFile(p, synth::Synthesize(options)));
    return p;
}

fs::path BatchTest::CopyIn(const fs::path& from, const std::string& name) {
    const fs::path p = Raw(name);
    // An existing file of the same name is replaced.
    fs::copy_file(from, p, fs::copy_options::overwrite_existing);
    return p;
}

// The defaults are one job and deleting the raw files; work and rejected folders come from SetUp.
FileProcessOptions BatchTest::Options(int jobs, bool deleteRawFiles) const {
    FileProcessOptions o;
    o.jobs = jobs;
    o.deleteRawFiles = deleteRawFiles;
    o.workDirectory = work_;
    o.rejectedDirectory = rejected_;
    return o;
}

FileProcessResult BatchTest::Process(const std::vector<fs::path>& list, const FileProcessOptions& options) {
    return FileProcess(list, owner_, database_, reporter_, options);
}

std::vector<StoredRecord> BatchTest::Stored() const {
    NullReporter quiet;
    CRecordDatabase db(quiet);
    std::vector<StoredRecord> out;
    // A database that cannot be opened gives an empty list instead of a failure.
    if (!db.OpenAsIs(database_)) return out;
    std::vector<RecordSummary> list;
    EXPECT_TRUE(db.LoadRecordSummaries(owner_, list));
    std::reverse(list.begin(), list.end());  // newest first -> serial order
    for (const RecordSummary& s : list) {
        StoredRecord r;
        std::optional<RecordEntry> fields;
        EXPECT_TRUE(db.LoadRecordFields(s.serialno, fields));
        std::optional<StoredRecordRow> row;
        EXPECT_TRUE(db.LoadRecordRaw(s.serialno, row));
        // A listed record that cannot be loaded fails the test but is skipped, so the other
        // records are still returned.
        if (!fields || !row) {
            ADD_FAILURE() << "recording " << s.serialno << " is listed but cannot be loaded";
            continue;
        }
        r.fields = std::move(*fields);
        r.summary = std::move(row->summary);
        r.blobs = std::move(row->blobs);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> BatchTest::ReportTexts() const {
    std::vector<std::string> texts;
    for (const auto& e : reporter_.Entries()) texts.push_back(e.caption + ": " + e.text);
    return texts;
}

size_t BatchTest::FilesIn(const fs::path& folder) const {
    std::error_code ec;
    // A missing folder or one that is not a directory counts as 0; the count covers only the
    // folder's direct entries, folders included.
    if (!fs::is_directory(folder, ec)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace vireon::test
