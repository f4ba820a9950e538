// The processing pipeline as a whole: raw files in, stored records out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/pipeline/PipelineBatchSupport.h"
#include "tests/support/SqlFile.h"
#include "tools/ecg-synth/SynthFiles.h"
#include "vireon/record/RawRecordFile.h"
#include "vireon/storage/RecordBlobs.h"

namespace vireon::test {
namespace {

// Returns true when any text in the list holds `part` as a substring, and false for an empty list.
// This lets a report be found among all the reporter's texts whatever their order.
bool Contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Three synthetic recordings and, when present, one real one go through a single default batch.
// Each must be stored under a name taken from its header start and its list position, with ST, HR
// and SDNN texts taken from the header, and then its raw file deleted.
TEST_F(BatchTest, SeveralFilesAreStoredTogetherAndTheirRawFilesDeleted) {
    std::vector<fs::path> list;
    synth::SynthOptions a = Recording(1);
    a.stLevel = 695;
    a.scaleCode = 0;  // ST 0.61 with divisor 400
    synth::SynthOptions b = Recording(2);
    b.stLevel = 0;  // 9.99 whatever the scale code
    b.prematureProbability = 0.05;
    synth::SynthOptions c = Recording(3);
    c.stLevel = 700;
    c.meanHeartRate = 90;  // 0.45 with divisor 600
    list.push_back(Synth("ECG File 1", a));
    list.push_back(Synth("ECG File 2", b));
    list.push_back(Synth("ECG File 3", c));
    // RealRecording gives an empty path when the recording is absent. The batch then has three
    // files, and every later loop runs to list.size(), so the fourth entries of `names` and `st`
    // are never read.
    const fs::path real = RealRecording("mitdb-100-000");
    if (!real.empty()) list.push_back(CopyIn(real, "ECG File 4"));

    const FileProcessResult result = Process(list);
    // The streamed message is only built when the expectation fails, which means there is at least
    // one report, so front() has an element to return.
    EXPECT_TRUE(reporter_.Empty()) << ReportTexts().front();
    ASSERT_TRUE(result.stored);
    // There is one returned record per input file, in list order, which is why records[i] is
    // paired with list[i] and stored[i] below.
    ASSERT_EQ(result.records.size(), list.size());
    EXPECT_TRUE(result.skipped.empty());

    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), list.size());
    // Each suffix is the 1-based list position in two digits, so the fourth file ends in _04. The
    // real recording's timestamp comes from its own header, not from the synthetic one.
    const char* names[] = {"20240517_0730_01", "20240517_0730_02", "20240517_0730_03", "20200101_0800_04"};
    const char* st[] = {"0.61", "9.99", "0.45", "0.00"};
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].summary.filename, names[i]);
        EXPECT_EQ(stored[i].summary.st, st[i]);
        EXPECT_EQ(stored[i].summary.patientno, owner_);
        // The serial number of each stored row must equal the one returned, which ties the
        // returned records to the database rows.
        EXPECT_EQ(stored[i].summary.serialno, result.records[i].serialno);
        EXPECT_EQ(result.records[i].filename, names[i]);
        // The analysis results returned by Process must agree with the stored HRV fields.
        EXPECT_EQ(result.results[i].N, stored[i].fields.hrv.N);
        EXPECT_GT(stored[i].fields.hrv.N, 0) << names[i];
        // With the default Options, inputs are deleted once they are stored. The tests below that
        // pass false as the second argument to Options expect the files to stay.
        EXPECT_FALSE(fs::exists(list[i])) << "raw file deleted after store";
    }
    EXPECT_EQ(stored[0].summary.date, "2024/05/17");
    EXPECT_EQ(stored[0].summary.time, "07:30");
    // Synthesizing again with the same options gives the same header, so the expected HR and SDNN
    // texts are its values truncated to int.
    synth::SynthRecording made = synth::Synthesize(a);
    EXPECT_EQ(stored[0].summary.hr, std::to_string(static_cast<int>(made.header.heartRate)));
    EXPECT_EQ(stored[0].summary.sdnn, std::to_string(static_cast<int>(made.header.sdnn)));
    // Both folders must be empty afterwards: work_ because the insert removes the derived files,
    // and rejected_ because no file was skipped.
    EXPECT_EQ(FilesIn(work_), 0u) << "derived files are removed by the insert";
    EXPECT_EQ(FilesIn(rejected_), 0u);
}

// Non-default analysis settings are saved, read back, and used both for a direct reference run and
// for the pipeline. Every stored record must then equal its reference.
TEST_F(BatchTest, StoredIntervalsAndResultsEqualTheEngineRunDirectly) {
    // Settings other than the defaults, to see that the database's row is used.
    AnalysisConfig config = DefaultAnalysisConfig();
    config.Method = 2;
    config.Lamda = 300;
    config.AROrder = 12;
    config.LF1 = 0.05f;
    {
        // The database object lives only inside this block, so it is gone before Process opens the
        // same file.
        CRecordDatabase db(reporter_);
        ASSERT_TRUE(db.OpenOrCreate(database_));
        ASSERT_TRUE(db.SaveConfig(config));
        std::optional<AnalysisConfig> stored;
        ASSERT_TRUE(db.LoadConfig(stored));  // as the database gives it back
        ASSERT_TRUE(stored);
        // The reference must use the values exactly as the database returns them, not the ones
        // that were set, because the pipeline reads its settings from that row.
        config = *stored;
    }
    std::vector<fs::path> sources;
    synth::SynthOptions withEctopy = Recording(11);
    withEctopy.prematureProbability = 0.08;
    sources.push_back(Synth("synthetic", withEctopy));
    // Real recordings that are absent are left out, so `sources` may hold only the synthetic file.
    for (const char* name : {"mitdb-203-000", "mitdb-105-000"})
        if (!RealRecording(name).empty()) sources.push_back(CopyIn(RealRecording(name), name));

    std::vector<Reference> refs;
    // refs[i] is computed from sources[i], and stored rows come back in list order, so the two can
    // be compared by index.
    for (const fs::path& p : sources) refs.push_back(ComputeReference(p, config));
    // One job, with inputs kept. The file-exists check at the end of the loop depends on the false
    // argument.
    const FileProcessResult result = Process(sources, Options(1, false));
    ASSERT_TRUE(result.stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), sources.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(sources[i].filename().string());
        EXPECT_GT(refs[i].hrv.N, 0);
        ExpectStoredEqualsReference(stored[i], refs[i], config);
        EXPECT_TRUE(fs::exists(sources[i])) << "the user's own files are never deleted";
    }
}

// Whole files that hold one block exactly, and two blocks plus two samples, must give the offsets
// and lengths of SelectBlocks, and the stored records must match those references.
TEST_F(BatchTest, BlockArithmeticOnWholeFiles) {
    synth::SynthOptions oneBlock = Recording(21);
    oneBlock.samples = 37500;  // 37548 words: l = 37500, m = 0
    synth::SynthOptions twoBlocks = Recording(22);
    twoBlocks.samples = 75001;  // two blocks and two samples: m = 2
    const std::vector<fs::path> list = {Synth("one", oneBlock), Synth("two", twoBlocks)};
    // 37500 samples are written as 37548 four-byte words.
    ASSERT_EQ(fs::file_size(list[0]), 37548u * 4);
    const Reference r1 = ComputeReference(list[0], DefaultAnalysisConfig());
    const Reference r2 = ComputeReference(list[1], DefaultAnalysisConfig());
    // 37500 words give 75000 samples, which is exactly one block, so the offset is 0. 75001 words
    // give 150002 samples; two blocks are taken from the end, which leaves an offset of 2.
    EXPECT_EQ(r1.offset, 0);
    EXPECT_EQ(r1.length, 75000);
    EXPECT_EQ(r2.offset, 2);
    EXPECT_EQ(r2.length, 150000);

    ASSERT_TRUE(Process(list, Options(1, false)).stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    ExpectStoredEqualsReference(stored[0], r1, DefaultAnalysisConfig());
    ExpectStoredEqualsReference(stored[1], r2, DefaultAnalysisConfig());
    // The first 14 characters are the timestamp and its underscores. The second file in the list
    // gets suffix 02.
    EXPECT_EQ(stored[1].summary.filename.substr(14), "02");
}

// A recording with no beats and one with too few intervals are both still stored. Their trend and
// spectrum blobs are empty and their results are empty.
TEST_F(BatchTest, RecordsWithoutResultsAreStoredWithEmptyTrendAndSpectra) {
    synth::SynthOptions flat = Recording(31);  // no beat at all
    flat.amplitudeMv = 0;
    flat.noiseMv = 0;
    flat.baselineMv = 0;
    synth::SynthOptions slow = Recording(32);  // about 40 beats: fewer than 50 intervals
    slow.meanHeartRate = 8;
    slow.lfAmplitudeMs = 0;
    slow.hfAmplitudeMs = 0;
    const std::vector<fs::path> list = {Synth("flat", flat), Synth("slow", slow)};
    const Reference slowRef = ComputeReference(list[1], DefaultAnalysisConfig());
    const FileProcessResult result = Process(list);
    ASSERT_TRUE(result.stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);

    // The flat signal yields no kept beats, so it has no intervals and an empty Qrs blob.
    EXPECT_EQ(stored[0].fields.intervalCount, 0);
    EXPECT_TRUE(stored[0].blobs.blobs[RecordBlobSet::Qrs].empty());
    // The slow recording does have intervals, but fewer than 50. The loop below expects that to
    // give N = 0, the same as no beats at all.
    EXPECT_GT(stored[1].fields.intervalCount, 0);
    EXPECT_LT(stored[1].fields.intervalCount, 50);
    for (const StoredRecord& r : stored) {
        EXPECT_EQ(r.fields.hrv.N, 0);
        // An empty result set is not all zeros: value[58] is expected to be 1 while value[1] is 0.
        EXPECT_EQ(r.fields.hrv.value[58], 1.0f);
        EXPECT_EQ(r.fields.hrv.value[1], 0.0f);
        EXPECT_TRUE(r.blobs.blobs[RecordBlobSet::Trend].empty());
        EXPECT_TRUE(r.blobs.blobs[RecordBlobSet::Graphic].empty());
        // The ECG blob is stored whole whatever the analysis found: 75000 samples of four bytes
        // each.
        EXPECT_EQ(r.summary.length, 75000);
        EXPECT_EQ(r.blobs.blobs[RecordBlobSet::Ecg].size(), 75000u * 4);
    }
    ExpectStoredEqualsReference(stored[1], slowRef, DefaultAnalysisConfig());
}

TEST_F(BatchTest, OneKeptBeatGivesNoIntervals) {
    // A flat line with a single QRS complex in the middle.
    synth::SynthRecording rec = synth::Synthesize([] {
        synth::SynthOptions o;
        o.amplitudeMv = 0;
        o.noiseMv = 0;
        o.baselineMv = 0;
        return o;
    }());
    // A short synthetic piece with no variability, noise or baseline. Its single beat is checked
    // by the assert below.
    synth::SynthOptions one;
    one.samples = 200;
    one.meanHeartRate = 30;  // one beat in 1.6 s
    one.lfAmplitudeMs = one.hfAmplitudeMs = one.jitterMs = 0;
    one.noiseMv = 0;
    one.baselineMv = 0;
    const synth::SynthRecording beat = synth::Synthesize(one);
    ASSERT_EQ(beat.beats.size(), 1u);
    // The piece is copied into the flat recording starting at sample 18000, so the whole signal
    // holds a single QRS complex.
    std::copy(beat.samples.begin(), beat.samples.end(), rec.samples.begin() + 18000);
    const fs::path file = Raw("one beat");
    ASSERT_TRUE(synth::WriteRawFile(file, rec));

    const Reference ref = ComputeReference(file, DefaultAnalysisConfig());
    // An interval needs two kept beats, so a single beat gives an empty series (compare
    // MakeIntervals with one position).
    EXPECT_TRUE(ref.intervals.empty());
    ASSERT_TRUE(Process({file}).stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].fields.intervalCount, 0);
    EXPECT_EQ(stored[0].fields.hrv.N, 0);
    ExpectStoredEqualsReference(stored[0], ref, DefaultAnalysisConfig());
}

// Recordings 41 and 42 share a start time in their headers, so only the position suffix tells
// their names apart.
TEST_F(BatchTest, TwoRecordingsWithTheSameStartGetSuffixes01And02) {
    const std::vector<fs::path> list = {Synth("a", Recording(41)), Synth("b", Recording(42))};
    ASSERT_TRUE(Process(list).stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].summary.filename, "20240517_0730_01");
    EXPECT_EQ(stored[1].summary.filename, "20240517_0730_02");
}

// Each job count processes the same list into a fresh database. Names, summaries and every blob
// column must match the one-job run.
TEST_F(BatchTest, ParallelJobsStoreExactlyWhatOneJobStores) {
    std::vector<fs::path> list;
    for (uint64_t seed : {51, 52, 53}) {
        synth::SynthOptions o = Recording(seed);
        o.prematureProbability = 0.03;
        list.push_back(Synth("r" + std::to_string(seed), o));
    }
    if (!RealRecording("mitdb-203-000").empty())
        list.push_back(CopyIn(RealRecording("mitdb-203-000"), "real"));

    std::vector<std::vector<StoredRecord>> runs;
    for (int jobs : {1, 2, 3}) {
        // The database is removed and SetUp runs again, so each run starts with an empty database
        // and the same owner.
        fs::remove(database_);
        SetUp();  // a fresh database with the same user
        // Inputs are kept (false), which is what lets the same list be processed three times.
        ASSERT_TRUE(Process(list, Options(jobs, false)).stored);
        runs.push_back(Stored());
    }
    for (size_t run = 1; run < runs.size(); ++run) {
        ASSERT_EQ(runs[run].size(), runs[0].size());
        for (size_t i = 0; i < runs[0].size(); ++i) {
            const StoredRecord& a = runs[0][i];
            const StoredRecord& b = runs[run][i];
            EXPECT_EQ(a.summary.filename, b.summary.filename);
            EXPECT_EQ(a.summary.hr, b.summary.hr);
            EXPECT_EQ(a.summary.st, b.summary.st);
            EXPECT_EQ(a.summary.length, b.summary.length);
            for (size_t c = 0; c < RecordBlobSet::ColumnCount; ++c)
                EXPECT_EQ(a.blobs.blobs[c], b.blobs.blobs[c])
                    << RecordBlobSet::kColumnNames[c] << " of " << i;
        }
    }
}

// --- No lost recordings ------------------------------------------------------

TEST_F(BatchTest, AShortFileInTheMiddleIsKeptAndTheOthersStored) {
    // A short file and a missing file in the list are skipped and reported. The others are stored
    // under their own list positions, and the short file is kept byte for byte in rejected_.
    synth::SynthOptions shortOne = Recording(62);
    shortOne.samples = 37499;  // one word less than one block
    const std::vector<fs::path> list = {Synth("ECG File 1", Recording(61)), Synth("ECG File 2", shortOne),
                                        Synth("ECG File 3", Recording(63)),
                                        Raw("ECG File 4")};  // 4 is missing
    // The bytes are read before processing, because processing moves the file.
    const std::vector<unsigned char> shortBytes = FileBytes(list[1]);

    const FileProcessResult result = Process(list);
    ASSERT_TRUE(result.stored);
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].summary.filename, "20240517_0730_01");
    EXPECT_EQ(stored[1].summary.filename, "20240517_0730_03");  // keeps its list position
    EXPECT_FALSE(fs::exists(list[0]));
    EXPECT_FALSE(fs::exists(list[2]));

    // Skipped files are listed in list order: the short one, then the missing one.
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.skipped[0].path, list[1]);
    EXPECT_EQ(result.skipped[0].keptAt, rejected_ / "ECG File 2");
    EXPECT_EQ(FileBytes(rejected_ / "ECG File 2"), shortBytes) << "the short file is kept whole";
    EXPECT_EQ(result.skipped[1].path, list[3]);
    const std::vector<std::string> reports = ReportTexts();
    // There is exactly one report per skipped file. The stored files add none.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(Contains(reports, "ECG File 2\" was not stored: it is too short for one five-minute block"));
    EXPECT_TRUE(Contains(reports, "ECG File 4\" was not stored: it cannot be opened"));
    EXPECT_EQ(FilesIn(work_), 0u);
}

// With inputs kept (false), a skipped file is neither deleted nor moved to rejected_. The report
// says so instead.
TEST_F(BatchTest, TheUsersOwnFilesAreNeitherDeletedNorMoved) {
    synth::SynthOptions shortOne = Recording(72);
    shortOne.samples = 1000;
    const std::vector<fs::path> list = {Synth("mine", Recording(71)), Synth("mine too", shortOne)};
    const FileProcessResult result = Process(list, Options(2, false));
    ASSERT_TRUE(result.stored);
    // Only the full-length recording is stored; the 1000-sample file is too short.
    EXPECT_EQ(Stored().size(), 1u);
    EXPECT_TRUE(fs::exists(list[0]));
    EXPECT_TRUE(fs::exists(list[1]));
    EXPECT_EQ(FilesIn(rejected_), 0u);
    EXPECT_TRUE(Contains(ReportTexts(), "The file was left in place."));
}

// When the database cannot be opened, nothing is stored, no input is touched, and no derived file
// stays behind.
TEST_F(BatchTest, NothingIsLostWhenTheDatabaseCannotBeOpened) {
    const std::vector<fs::path> list = {Synth("ECG File 1", Recording(81)),
                                        Synth("ECG File 2", Recording(82))};
    const std::vector<unsigned char> before = FileBytes(list[0]);
    // The parent folder does not exist, so the database cannot be created.
    database_ = dir_.Path() / "no such folder" / "database.db";
    const FileProcessResult result = Process(list);
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.records.empty());
    // The first file is compared byte for byte to show that it was neither moved nor rewritten.
    EXPECT_EQ(FileBytes(list[0]), before);
    EXPECT_TRUE(fs::exists(list[1]));
    EXPECT_EQ(FilesIn(work_), 0u);
    const std::vector<std::string> reports = ReportTexts();
    EXPECT_TRUE(Contains(reports, "SQLite Error: "));
    EXPECT_TRUE(Contains(reports, "No recording was stored"));

    // A file that is not a database is refused the same way.
    database_ = dir_.Path() / "not a database";
    // A plain text file takes the database's place.
    std::ofstream(database_) << "plain text, not SQLite";
    EXPECT_FALSE(Process(list).stored);
    EXPECT_TRUE(fs::exists(list[0]));
    EXPECT_TRUE(fs::exists(list[1]));
}

// Records are inserted while later files are still analysed: on one thread or
// several, a refused insert still stores nothing of the batch.
TEST_F(BatchTest, AFailingInsertStoresNothingKeepsTheRawFilesAndCanBeRepeated) {
    // The failing insert is checked with one job and with two, each on a fresh database.
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        fs::remove(database_);
        SetUp();  // a fresh database with the same user
        // Clearing the reporter keeps the previous round's reports out of this round's checks.
        reporter_.Clear();
        // The second record of the batch is refused by the database.
        ASSERT_TRUE(ExecuteSql(database_,
                               "CREATE TRIGGER refuse BEFORE INSERT ON Records WHEN NEW.filename LIKE '%_02' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
        const std::vector<fs::path> list = {Synth("ECG File 1", Recording(91)),
                                            Synth("ECG File 2", Recording(92)),
                                            Synth("ECG File 3", Recording(93))};
        // Default Options would delete the inputs once they are stored. Here the check below
        // expects all of them kept, because nothing was stored.
        const FileProcessResult result = Process(list, Options(jobs));
        EXPECT_FALSE(result.stored);
        EXPECT_TRUE(Stored().empty()) << "one transaction: the first record is not stored either";
        for (const fs::path& p : list) EXPECT_TRUE(fs::exists(p)) << p;
        EXPECT_EQ(FilesIn(work_), 0u) << "derived files removed";
        const std::vector<std::string> reports = ReportTexts();
        EXPECT_TRUE(Contains(reports, "SQLite Error - Insert: refused by the test"));
        EXPECT_TRUE(Contains(reports, "No recording was stored"));
        // The database says why once.
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [](const std::string& r) {
                                    return r.find("refused by the test") != std::string::npos;
                                }),
                  1);

        // With the trigger dropped, the same inputs are still on disk, so the batch can be run
        // again. It stores all three files with no report.
        ASSERT_TRUE(ExecuteSql(database_, "DROP TRIGGER refuse;"));
        reporter_.Clear();
        const FileProcessResult again = Process(list, Options(jobs));
        EXPECT_TRUE(again.stored);
        EXPECT_EQ(Stored().size(), 3u);
        EXPECT_TRUE(reporter_.Empty());
    }
}

// work_ is made a regular file, so derived files cannot be written there. The recording must be
// skipped and kept rather than lost.
TEST_F(BatchTest, UnwritableDerivedFilesKeepTheRecording) {
    const std::vector<fs::path> list = {Synth("ECG File 1", Recording(101))};
    work_ = dir_.Path() / "a file, not a folder";
    std::ofstream(work_) << "x";
    const FileProcessResult result = Process(list);
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(Stored().empty());
    ASSERT_EQ(result.skipped.size(), 1u);
    // The skipped file's kept path must exist. This test checks only that, not which folder holds
    // it.
    EXPECT_TRUE(fs::exists(result.skipped[0].keptAt));
    EXPECT_TRUE(Contains(ReportTexts(), "its analysis files cannot be written"));
}

}  // namespace
}  // namespace vireon::test
