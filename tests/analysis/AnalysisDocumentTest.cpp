// The analysis document on records the pipeline stored from the sample recordings:
// loading, beat edits and their re-analysis, undo, saving and showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tests/support/SampleRecordings.h"
#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// The engine run directly on a series, as the document must reproduce it.
struct Expected {
    HrvResult hrv;
    std::vector<int32_t> trend;
    std::array<std::vector<float>, 4> spectra;
};

Expected RunEngine(const std::vector<int32_t>& intervals, const std::vector<int32_t>& types,
                   int32_t firstBeat, const AnalysisConfig& config,
                   std::span<const int32_t> storedTrend = {}) {
    HrvInput input;
    input.intervals = intervals;
    input.types = types;
    input.firstBeat = firstBeat;
    input.config = config;
    input.storedTrend = storedTrend;
    CHrvEngine engine;
    Expected e;
    e.hrv = HrvResult::Empty();
    engine.HRV(input, e.hrv);
    e.trend = engine.Trend();
    for (int s = 0; s < 4; ++s) {
        const auto& spectrum = engine.Spectrum(static_cast<SpectrumIndex>(s));
        e.spectra[s].assign(spectrum.begin(), spectrum.begin() + e.hrv.N / 2);
    }
    return e;
}

std::vector<int32_t> Span(const int32_t* p, int32_t n) {
    return p ? std::vector<int32_t>(p, p + n) : std::vector<int32_t>{};
}

// The document's results equal the engine's, bit for bit.
void ExpectResults(const AnalysisDocument& doc, const Expected& e) {
    const RecordEntry& r = doc.Record();
    EXPECT_EQ(0, std::memcmp(&r.hrv, &e.hrv, sizeof(HrvResult)));
    EXPECT_EQ(Span(r.pTrend, r.trendCount), e.trend);
    const size_t half = static_cast<size_t>(r.hrv.N / 2);
    for (size_t s = 0; s < 4; ++s) {
        if (half == 0) {
            EXPECT_EQ(r.pSpectra[s], nullptr);
            continue;
        }
        ASSERT_NE(r.pSpectra[s], nullptr);
        EXPECT_EQ(0, std::memcmp(r.pSpectra[s], e.spectra[s].data(), half * sizeof(float)))
            << "spectrum " << s;
    }
}

// The highest local maximum within 12 samples that beats the value at s.
int32_t ExpectedPeak(std::span<const float> x, int32_t s) {
    int32_t best = s;
    for (int32_t q = s - 12; q <= s + 12; ++q) {
        if (q < 1 || q + 1 >= static_cast<int32_t>(x.size())) continue;
        if (x[q] > x[q - 1] && x[q] > x[q + 1] && x[q] > x[best]) best = q;
    }
    return best;
}

class AnalysisDocumentTest : public ::testing::Test {
protected:
    // The sample recordings go through the pipeline once; each test works on its own copy.
    static void SetUpTestSuite() {
        stored_ = std::make_unique<TempFolder>("vireon-analysis");
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(StoredDatabase()));
        UserRecord user;
        user.id = "A-1";
        user.name = "analysis@example.org";
        ASSERT_TRUE(db.InsertUser(user));
        db.Close();
        FileProcessOptions options;
        options.deleteRawFiles = false;
        options.workDirectory = stored_->Path() / "work";
        options.rejectedDirectory = stored_->Path() / "rejected";
        fs::create_directories(options.workDirectory);
        const FileProcessResult result =
            FileProcess(SampleRecordings(VIREON_SAMPLES), user.serialno, StoredDatabase(), reporter, options);
        ASSERT_TRUE(result.stored);
        ASSERT_EQ(result.records.size(), 3u);
        serials_.clear();
        for (const RecordSummary& s : result.records) serials_.push_back(s.serialno);
    }
    static void TearDownTestSuite() { stored_.reset(); }
    static fs::path StoredDatabase() { return stored_->Path() / "database.db"; }

    void SetUp() override {
        database_ = DefaultDatabasePath();
        ASSERT_FALSE(database_.empty());
        fs::copy_file(StoredDatabase(), database_, fs::copy_options::overwrite_existing);
    }

    // What the database holds for a record, read back through its working files.
    struct Stored {
        RecordEntry entry;
        std::vector<float> ecg;
        std::vector<int32_t> intervals, types, trend;
        SpectraArrays psd;
    };
    Stored ReadStored(int32_t serialno) {
        Stored s;
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        EXPECT_TRUE(db.OpenOrCreate(database_));
        db.SetWorkDirectory(work_.Path());
        std::optional<RecordEntry> entry;
        EXPECT_TRUE(db.LoadRecord(serialno, entry));
        if (!entry) return s;
        s.entry = *entry;
        EXPECT_EQ(ReadEcgFile(entry->ecgFile, s.ecg), FileStatus::Ok);
        EXPECT_EQ(ReadRriSignedFile(entry->rriFile, s.intervals, s.types), FileStatus::Ok);
        EXPECT_EQ(ReadTrendFile(entry->trdFile, s.trend), FileStatus::Ok);
        EXPECT_EQ(ReadPsdFile(entry->psdFile, s.psd), FileStatus::Ok);
        return s;
    }

    static inline std::unique_ptr<TempFolder> stored_;
    static inline std::vector<int32_t> serials_;
    TempDataHome home_;
    TempFolder work_{"vireon-analysis-work"};
    fs::path database_;
    CollectingReporter reporter_;
};

TEST_F(AnalysisDocumentTest, LoadGivesTheStoredArraysAndBeatMarks) {
    for (const int32_t serial : serials_) {
        SCOPED_TRACE(serial);
        const Stored stored = ReadStored(serial);
        AnalysisDocument doc(reporter_);
        ASSERT_TRUE(doc.Load(serial));
        const RecordEntry& r = doc.Record();
        EXPECT_EQ(r.serialno, serial);
        EXPECT_EQ(r.filename, stored.entry.filename);
        // The owner comes with the record.
        ASSERT_TRUE(doc.User().has_value());
        EXPECT_EQ(doc.User()->serialno, r.patientno);
        EXPECT_EQ(doc.User()->id, "A-1");
        EXPECT_FALSE(doc.Modified());
        EXPECT_FALSE(doc.BeatsEdited());
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_EQ(0, std::memcmp(&r.hrv, &stored.entry.hrv, sizeof(HrvResult)));
        ASSERT_EQ(static_cast<size_t>(r.length), stored.ecg.size());
        EXPECT_EQ(0, std::memcmp(r.pSamples, stored.ecg.data(), stored.ecg.size() * sizeof(float)));
        EXPECT_EQ(Span(r.pIntervals, r.intervalCount), stored.intervals);
        EXPECT_EQ(Span(r.pIntervalTypes, r.intervalCount), stored.types);
        EXPECT_EQ(Span(r.pTrend, r.trendCount), stored.trend);
        for (size_t s = 0; s < 4; ++s) {
            const size_t half = stored.psd.spectra[s].size();
            ASSERT_EQ(half, static_cast<size_t>(r.hrv.N / 2));
            EXPECT_EQ(0, std::memcmp(r.pSpectra[s], stored.psd.spectra[s].data(), half * sizeof(float)));
        }
        EXPECT_TRUE(doc.HasEnoughIntervals());
        // One mark per beat: the first beat with flag 1, then each interval's end.
        const auto marks = doc.Beats();
        ASSERT_EQ(marks.size(), stored.intervals.size() + 1);
        EXPECT_EQ(marks[0], (BeatMark{4 * r.firstBeat, kBeatNormal}));
        int32_t sample = r.firstBeat;
        for (size_t i = 0; i < stored.intervals.size(); ++i) {
            sample += stored.intervals[i];
            EXPECT_EQ(marks[i + 1], (BeatMark{4 * sample, stored.types[i]}));
        }
    }
    // The document reads the rows without leaving working files behind.
    for (const auto& entry : fs::directory_iterator(home_.Path()))
        EXPECT_NE(entry.path().extension(), ".rri") << entry.path();
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, EachBeatEditIsAnalysedAsTheEngineAnalysesTheEditedSeries) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    const RecordEntry& r = doc.Record();
    const std::vector<int32_t> intervals = Span(r.pIntervals, r.intervalCount);
    const std::vector<int32_t> types = Span(r.pIntervalTypes, r.intervalCount);
    const int32_t firstBeat = r.firstBeat;
    const AnalysisConfig config = r.config;
    const size_t k = 40;  // an interval in the middle of the record

    // Toggle: the interval ending at mark k changes type.
    {
        std::vector<int32_t> t = types;
        t[k - 1] = t[k - 1] == kBeatNormal ? kBeatNonNormal : kBeatNormal;
        ASSERT_TRUE(doc.ToggleBeat(k));
        EXPECT_TRUE(doc.BeatsEdited());
        EXPECT_TRUE(doc.Modified());
        doc.Recalculate(true);
        EXPECT_FALSE(doc.BeatsEdited());
        EXPECT_EQ(Span(r.pIntervalTypes, r.intervalCount), t);
        ExpectResults(doc, RunEngine(intervals, t, firstBeat, config));
        ASSERT_TRUE(doc.Undo());
    }
    // Delete: the two intervals beside mark k become one, with the type of the later.
    {
        std::vector<int32_t> iv = intervals, t = types;
        iv[k - 1] += iv[k];
        t[k - 1] = t[k];
        iv.erase(iv.begin() + k);
        t.erase(t.begin() + k);
        ASSERT_TRUE(doc.DeleteBeat(k));
        doc.Recalculate(true);
        EXPECT_EQ(Span(r.pIntervals, r.intervalCount), iv);
        ExpectResults(doc, RunEngine(iv, t, firstBeat, config));
        ASSERT_TRUE(doc.Undo());
    }
    // Delete the first beat: the series starts at the second.
    {
        std::vector<int32_t> iv(intervals.begin() + 1, intervals.end()), t(types.begin() + 1, types.end());
        ASSERT_TRUE(doc.DeleteBeat(0));
        EXPECT_EQ(doc.Beats()[0].flag, kBeatNormal);
        doc.Recalculate(true);
        ExpectResults(doc, RunEngine(iv, t, firstBeat + intervals[0], config));
        ASSERT_TRUE(doc.Undo());
    }
    // Insert: a normal beat at the local peak splits interval k.
    {
        const int32_t start = doc.Beats()[k].position / 4;
        const int32_t s = start + intervals[k] / 2;
        const int32_t peak = ExpectedPeak({r.pSamples, static_cast<size_t>(r.length)}, s);
        ASSERT_TRUE(doc.InsertBeatAt(s));
        EXPECT_EQ(doc.Beats()[k + 1], (BeatMark{4 * peak, kBeatNormal}));
        std::vector<int32_t> iv = intervals, t = types;
        iv[k] = peak - start;
        iv.insert(iv.begin() + k + 1, intervals[k] - (peak - start));
        t.insert(t.begin() + k, kBeatNormal);
        doc.Recalculate(true);
        EXPECT_EQ(Span(r.pIntervals, r.intervalCount), iv);
        ExpectResults(doc, RunEngine(iv, t, firstBeat, config));
    }
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, InsertGoesToTheLocalPeakAndIsRefusedOnAnExistingBeat) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    const RecordEntry& r = doc.Record();
    const std::span<const float> x(r.pSamples, static_cast<size_t>(r.length));
    const std::vector<BeatMark> before(doc.Beats().begin(), doc.Beats().end());

    // A click a few samples beside an R peak finds the peak, which is already a beat.
    bool refused = false;
    for (size_t i = 1; i + 1 < before.size() && !refused; ++i) {
        const int32_t beat = before[i].position / 4;
        for (int32_t offset : {-5, -3, 3, 5}) {
            if (ExpectedPeak(x, beat + offset) != beat) continue;
            EXPECT_FALSE(doc.InsertBeatAt(beat + offset));
            refused = true;
            break;
        }
    }
    ASSERT_TRUE(refused) << "no R peak within reach of a click beside it";
    EXPECT_FALSE(doc.InsertBeatAt(before[3].position / 4));  // on the beat itself
    EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.Beats().begin(), doc.Beats().end()));
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.CanUndo());

    // Outside the recording nothing is added.
    EXPECT_FALSE(doc.InsertBeatAt(-1));
    EXPECT_FALSE(doc.InsertBeatAt(r.length));

    // The beat lands on a local maximum at most 12 samples away, and the list stays sorted.
    const int32_t s = before[10].position / 4 + (before[11].position - before[10].position) / 8;
    ASSERT_TRUE(doc.InsertBeatAt(s));
    const int32_t peak = ExpectedPeak(x, s);
    EXPECT_LE(std::abs(peak - s), 12);
    EXPECT_EQ(doc.Beats()[11].position, 4 * peak);
    EXPECT_TRUE(std::is_sorted(doc.Beats().begin(), doc.Beats().end(),
                               [](const BeatMark& a, const BeatMark& b) { return a.position < b.position; }));
    EXPECT_FALSE(doc.ToggleBeat(0));  // the first beat ends no interval
    EXPECT_FALSE(doc.ToggleBeat(doc.Beats().size()));
    EXPECT_FALSE(doc.DeleteBeat(doc.Beats().size()));
}

TEST_F(AnalysisDocumentTest, SpectraOnlyKeepsTheTrendAndEqualsTheEngineWithoutRedetrend) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[1]));
    const RecordEntry& r = doc.Record();
    const std::vector<int32_t> trend = Span(r.pTrend, r.trendCount);
    AnalysisConfig config = r.config;
    config.LF2 = 0.14f;
    config.HF1 = 0.14f;
    config.AROrder = 20;
    config.Method = 2;  // the method is not used without a new trend
    ASSERT_FALSE(doc.SetConfig(config).has_value());
    EXPECT_TRUE(doc.Modified());
    doc.RecalculateSpectra();
    EXPECT_EQ(Span(r.pTrend, r.trendCount), trend);
    ExpectResults(doc, RunEngine(Span(r.pIntervals, r.intervalCount), Span(r.pIntervalTypes, r.intervalCount),
                                 r.firstBeat, config, trend));

    // A refused setting changes nothing.
    AnalysisConfig bad = config;
    bad.AROrder = 100;
    const auto problem = doc.SetConfig(bad);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->field, "AROrder");
    EXPECT_EQ(r.config.AROrder, 20);
}

TEST_F(AnalysisDocumentTest, UndoRestoresTheMarksAndResultsBeforeEachEdit) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    const RecordEntry& r = doc.Record();
    const std::vector<BeatMark> loaded(doc.Beats().begin(), doc.Beats().end());
    const HrvResult loadedHrv = r.hrv;
    const std::vector<int32_t> loadedTrend = Span(r.pTrend, r.trendCount);

    ASSERT_TRUE(doc.DeleteBeat(20));
    doc.Recalculate(true);
    const std::vector<BeatMark> afterDelete(doc.Beats().begin(), doc.Beats().end());
    const HrvResult deleteHrv = r.hrv;
    ASSERT_TRUE(doc.ToggleBeat(30));
    doc.Recalculate(true);

    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(std::equal(afterDelete.begin(), afterDelete.end(), doc.Beats().begin(), doc.Beats().end()));
    EXPECT_EQ(0, std::memcmp(&r.hrv, &deleteHrv, sizeof(HrvResult)));
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), doc.Beats().begin(), doc.Beats().end()));
    EXPECT_EQ(0, std::memcmp(&r.hrv, &loadedHrv, sizeof(HrvResult)));
    EXPECT_EQ(Span(r.pTrend, r.trendCount), loadedTrend);
    EXPECT_EQ(r.intervalCount + 1, static_cast<int32_t>(loaded.size()));
    EXPECT_FALSE(doc.BeatsEdited());
    EXPECT_FALSE(doc.Undo());

    // An edit not yet analysed is undone to the analysed state before it.
    ASSERT_TRUE(doc.ToggleBeat(5));
    ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.BeatsEdited());
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), doc.Beats().begin(), doc.Beats().end()));
}

TEST_F(AnalysisDocumentTest, TooFewIntervalsKeepTheTimeDomainValuesAndNoTrendOrSpectra) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    const RecordEntry& r = doc.Record();
    // 101 intervals still give every page; 100 do not.
    struct Case {
        size_t intervals;
        bool enough;
        bool fullAnalysis;  // 50 intervals or more: the engine runs in full
    };
    for (const Case c : {Case{101, true, true}, Case{100, false, true}, Case{50, false, true},
                         Case{49, false, false}, Case{30, false, false}}) {
        SCOPED_TRACE(c.intervals);
        while (doc.Beats().size() > c.intervals + 1) ASSERT_TRUE(doc.DeleteBeat(doc.Beats().size() - 1));
        doc.Recalculate(true);
        ASSERT_EQ(r.intervalCount, static_cast<int32_t>(c.intervals));
        EXPECT_EQ(doc.HasEnoughIntervals(), c.enough);
        const std::vector<int32_t> iv = Span(r.pIntervals, r.intervalCount);
        const std::vector<int32_t> t = Span(r.pIntervalTypes, r.intervalCount);
        if (c.fullAnalysis) {
            ExpectResults(doc, RunEngine(iv, t, r.firstBeat, r.config));
            continue;
        }
        EXPECT_EQ(r.hrv.N, 0);
        EXPECT_EQ(r.pTrend, nullptr);
        EXPECT_EQ(r.trendCount, 0);
        for (float* p : r.pSpectra) EXPECT_EQ(p, nullptr);
        // The time-domain values of the series as recorded, nothing else.
        std::vector<float> rr, ft;
        for (size_t i = 0; i < iv.size(); ++i) {
            rr.push_back(4.0f * static_cast<float>(iv[i]));
            ft.push_back(static_cast<float>(t[i]));
        }
        CHrvEngine engine;
        engine.TimeDomain(rr, ft, false);
        EXPECT_GT(r.hrv.value[hrv_index::Mean], 0.0f);
        for (int i = 0; i <= hrv_index::SDHR; ++i) EXPECT_EQ(r.hrv.value[i], engine.Result().value[i]) << i;
        for (int i = hrv_index::FftRaw; i <= hrv_index::ArDetrended + 6; ++i)
            EXPECT_EQ(r.hrv.value[i], 0.0f) << i;
    }
    // Saved and loaded again, the short record keeps no trend or spectra.
    ASSERT_TRUE(doc.Save());
    AnalysisDocument again(reporter_);
    ASSERT_TRUE(again.Load(serials_[0]));
    EXPECT_EQ(again.Record().intervalCount, 30);
    EXPECT_EQ(again.Record().pTrend, nullptr);
    EXPECT_EQ(again.Record().pSpectra[0], nullptr);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, SaveWritesTheEditsAndAReloadGivesTheEditedResults) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[2]));
    ASSERT_TRUE(doc.DeleteBeat(15));
    ASSERT_TRUE(doc.ToggleBeat(25));
    doc.SetFinding("two beats corrected");
    // Save analyses the pending beat edits with a new trend first.
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.BeatsEdited());
    EXPECT_FALSE(doc.CanUndo());
    const RecordEntry& r = doc.Record();
    ExpectResults(doc, RunEngine(Span(r.pIntervals, r.intervalCount), Span(r.pIntervalTypes, r.intervalCount),
                                 r.firstBeat, r.config));

    AnalysisDocument again(reporter_);
    ASSERT_TRUE(again.Load(serials_[2]));
    EXPECT_EQ(again.Record().finding, "two beats corrected");
    EXPECT_TRUE(
        std::equal(doc.Beats().begin(), doc.Beats().end(), again.Beats().begin(), again.Beats().end()));
    Expected saved;
    saved.hrv = r.hrv;
    saved.trend = Span(r.pTrend, r.trendCount);
    for (size_t s = 0; s < 4; ++s) saved.spectra[s].assign(r.pSpectra[s], r.pSpectra[s] + r.hrv.N / 2);
    ExpectResults(again, saved);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, ShowingARecordSavesThePendingEditsFirstEvenOfTheSameRecord) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Show(serials_[0]));
    ASSERT_TRUE(doc.ToggleBeat(7));
    const BeatMark toggled = doc.Beats()[7];
    ASSERT_TRUE(doc.Show(serials_[0]));
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Beats()[7], toggled);

    ASSERT_TRUE(doc.DeleteBeat(7));
    const size_t count = doc.Beats().size();
    ASSERT_TRUE(doc.Show(serials_[1]));
    EXPECT_EQ(doc.Record().serialno, serials_[1]);
    ASSERT_TRUE(doc.Show(-1));
    EXPECT_FALSE(doc.HasRecord());
    EXPECT_TRUE(doc.Beats().empty());
    ASSERT_TRUE(doc.Show(serials_[0]));
    EXPECT_EQ(doc.Beats().size(), count);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, AFailedSaveKeepsTheDocumentModifiedAndTheRecordShown) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    ASSERT_TRUE(doc.ToggleBeat(9));
    const int32_t toggledFlag = doc.Beats()[9].flag;
    ASSERT_TRUE(ExecuteSql(database_,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON Records "
                           "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    EXPECT_FALSE(doc.Save());
    EXPECT_TRUE(doc.Modified());
    EXPECT_TRUE(doc.CanUndo());
    ASSERT_FALSE(reporter_.Empty());
    EXPECT_EQ(reporter_.Entries().back().caption, kCaptionUpdate);

    // Another record is not shown while the edits cannot be written.
    EXPECT_FALSE(doc.Show(serials_[1]));
    EXPECT_EQ(doc.Record().serialno, serials_[0]);
    EXPECT_TRUE(doc.Modified());

    ASSERT_TRUE(ExecuteSql(database_, "DROP TRIGGER refuse"));
    reporter_.Clear();
    ASSERT_TRUE(doc.Show(serials_[1]));
    AnalysisDocument again(reporter_);
    ASSERT_TRUE(again.Load(serials_[0]));
    EXPECT_EQ(again.Beats()[9].flag, toggledFlag);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(AnalysisDocumentTest, AMissingRecordIsReportedAndLeavesNoRecord) {
    AnalysisDocument doc(reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    EXPECT_FALSE(doc.Load(9999));
    EXPECT_FALSE(doc.HasRecord());
    EXPECT_TRUE(doc.Beats().empty());
    EXPECT_EQ(doc.Record().pSamples, nullptr);
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].caption, kCaptionAttention);
    EXPECT_NE(reporter_.Entries()[0].text.find(database_.string()), std::string::npos);
}

TEST_F(AnalysisDocumentTest, PagesReadTheSamplesAndReportThroughTheDocument) {
    AnalysisDocument doc(reporter_);
    EXPECT_TRUE(doc.Samples().empty());
    EXPECT_EQ(&doc.Reports(), &reporter_);
    ASSERT_TRUE(doc.Load(serials_[0]));
    const Stored stored = ReadStored(serials_[0]);
    ASSERT_EQ(doc.Samples().size(), stored.ecg.size());
    EXPECT_EQ(doc.Samples().data(), doc.Record().pSamples);
    EXPECT_TRUE(std::equal(doc.Samples().begin(), doc.Samples().end(), stored.ecg.begin()));
    doc.Clear();
    EXPECT_TRUE(doc.Samples().empty());
}

}  // namespace
}  // namespace vireon::test
