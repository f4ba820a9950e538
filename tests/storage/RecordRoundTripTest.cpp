// Storing a record and reading it back: every stored field, the working files, the
// derived files gone after the commit, raw copies and the analysis update.
#include <gtest/gtest.h>

#include <cstring>

#include "StorageTestSupport.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Compares every field the Records row carries; working-file paths and marked are left out because
// they are not stored. config is compared with memcmp, so every byte of the struct, padding
// included, must match.
void ExpectSameStoredFields(const RecordEntry& got, const RecordEntry& want) {
    EXPECT_EQ(got.serialno, want.serialno);
    EXPECT_EQ(got.patientno, want.patientno);
    EXPECT_EQ(got.filename, want.filename);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.hr, want.hr);
    EXPECT_EQ(got.st, want.st);
    EXPECT_EQ(got.sdnn, want.sdnn);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.finding, want.finding);
    EXPECT_EQ(std::memcmp(&got.config, &want.config, sizeof(AnalysisConfig)), 0);
    // Covers indexes 0 to 58 of hrv.value, the same range whose last entry the no-results test
    // checks.
    for (int j = 0; j < 59; ++j) EXPECT_EQ(got.hrv.value[j], want.hrv.value[j]) << j;
    EXPECT_EQ(got.hrv.N, want.hrv.N);
    EXPECT_EQ(got.beatA, want.beatA);
    EXPECT_EQ(got.beatB, want.beatB);
    EXPECT_EQ(got.featureC, want.featureC);
    EXPECT_EQ(got.featureD, want.featureD);
    EXPECT_EQ(got.gain, want.gain);
    EXPECT_EQ(got.settingReserved, want.settingReserved);
    EXPECT_EQ(got.intervalCount, want.intervalCount);
    EXPECT_EQ(got.firstBeat, want.firstBeat);
}

// No SetUp: each test opens its own database and decides whether to set a work directory.
class RoundTrip : public ::testing::Test {
protected:
    TempDataHome dir;
    fs::path file = dir / "db.db";
    CollectingReporter reporter;
};

TEST_F(RoundTrip, FullRecordComesBackWithItsWorkingFiles) {
    const RecordArrays a = MakeArrays(5, 300, 75000, 512);
    RecordEntry stored = MakeEntry(dir.Path(), "in", 4, a, 5);
    stored.marked = 1;
    const RecordEntry original = stored;
    const fs::path work = dir / "work";
    fs::create_directory(work);

    CRecordDatabase db(reporter);
    // LoadRecord writes the record's blobs out as working files in this directory, named after the
    // serial.
    db.SetWorkDirectory(work);
    ASSERT_TRUE(db.OpenOrCreate(file));
    ASSERT_TRUE(db.InsertRecord(stored));
    // The first row of a new database is expected to get serial 1, which is why the working files
    // below are named 1.ecg and so on.
    EXPECT_EQ(stored.serialno, 1);
    // A successful insert removes the four input files once their contents are stored.
    for (const auto& f : {original.ecgFile, original.rriFile, original.trdFile, original.psdFile})
        EXPECT_FALSE(fs::exists(f)) << f;

    std::optional<RecordEntry> found;
    ASSERT_TRUE(db.LoadRecord(stored.serialno, found));
    ASSERT_TRUE(found);
    const RecordEntry& loaded = *found;
    ExpectSameStoredFields(loaded, stored);
    EXPECT_EQ(loaded.marked, 0);  // never stored

    // Working files are named serial plus extension inside the work directory, so serial 1 gives
    // 1.ecg, 1.rri, 1.trd and 1.psd.
    EXPECT_EQ(loaded.ecgFile, (work / "1.ecg").string());
    EXPECT_EQ(loaded.rriFile, (work / "1.rri").string());
    EXPECT_EQ(loaded.trdFile, (work / "1.trd").string());
    EXPECT_EQ(loaded.psdFile, (work / "1.psd").string());
    std::vector<float> ecg;
    ASSERT_EQ(ReadEcgFile(loaded.ecgFile, ecg), FileStatus::Ok);
    EXPECT_EQ(ecg, a.ecg);
    std::vector<int32_t> intervals, types, trend;
    // Intervals and their types come back from one file and must equal the originals element by
    // element.
    ASSERT_EQ(ReadRriSignedFile(loaded.rriFile, intervals, types), FileStatus::Ok);
    EXPECT_EQ(intervals, a.intervals);
    EXPECT_EQ(types, a.types);
    ASSERT_EQ(ReadTrendFile(loaded.trdFile, trend), FileStatus::Ok);
    EXPECT_EQ(trend, a.trend);
    SpectraArrays spectra;
    ASSERT_EQ(ReadPsdFile(loaded.psdFile, spectra), FileStatus::Ok);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(spectra.spectra[s], a.spectra[s]);
    EXPECT_TRUE(reporter.Empty());
}

// With hrv emptied and zero as the fourth MakeArrays argument, the spectrum and trend columns are
// expected to be stored as NULL rather than as empty blobs.
TEST_F(RoundTrip, RecordWithoutResultsHasNullColumnsAndEmptyWorkingFiles) {
    RecordEntry e = MakeEntry(dir.Path(), "short", 1, MakeArrays(1, 30, 75000, 0), 1);
    e.hrv = HrvResult::Empty();
    CRecordDatabase db(reporter);
    db.SetWorkDirectory(dir.Path());
    ASSERT_TRUE(db.OpenOrCreate(file));
    ASSERT_TRUE(db.InsertRecord(e));
    EXPECT_TRUE(ReadColumn(file, "graphic", e.serialno).isNull);
    EXPECT_TRUE(ReadColumn(file, "trend", e.serialno).isNull);

    std::optional<RecordEntry> found;
    ASSERT_TRUE(db.LoadRecord(e.serialno, found));
    ASSERT_TRUE(found);
    const RecordEntry& loaded = *found;
    EXPECT_EQ(loaded.hrv.N, 0);
    // Even with N at 0, the loaded hrv is expected to hold 1.0 in its last value.
    EXPECT_EQ(loaded.hrv.value[58], 1.0f);
    // A NULL column still yields a working file, but one of zero bytes.
    EXPECT_TRUE(fs::exists(loaded.psdFile));
    EXPECT_EQ(fs::file_size(loaded.psdFile), 0u);
    EXPECT_EQ(fs::file_size(loaded.trdFile), 0u);
    // The ECG file holds 75000 four-byte floats, 300000 bytes.
    EXPECT_EQ(fs::file_size(loaded.ecgFile), 75000u * 4);
}

// Insertion does not fail when a working file is gone or its path is empty; the matching column is
// simply NULL. Columns whose files exist, such as qrs, are still filled.
TEST_F(RoundTrip, MissingDerivedFilesLeaveColumnsNull) {
    RecordEntry e = MakeEntry(dir.Path(), "gone", 1, MakeArrays(1, 60, 75000, 64), 1);
    fs::remove(e.ecgFile);
    e.psdFile.clear();
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    ASSERT_TRUE(db.InsertRecord(e));
    EXPECT_TRUE(ReadColumn(file, "ecg", e.serialno).isNull);
    EXPECT_TRUE(ReadColumn(file, "graphic", e.serialno).isNull);
    EXPECT_FALSE(ReadColumn(file, "qrs", e.serialno).isNull);
}

// A serial with no row is success, not failure: the optional is reset to empty, no working file is
// written and nothing is reported.
TEST_F(RoundTrip, LoadOfAMissingRowSucceedsAndWritesNothing) {
    CRecordDatabase db(reporter);
    db.SetWorkDirectory(dir.Path());
    ASSERT_TRUE(db.OpenOrCreate(file));
    RecordEntry kept;
    kept.filename = "kept";
    std::optional<RecordEntry> found = kept;
    ASSERT_TRUE(db.LoadRecord(42, found));
    EXPECT_FALSE(found.has_value());
    EXPECT_FALSE(fs::exists(dir / "42.ecg"));
    EXPECT_TRUE(reporter.Empty());
}

TEST_F(RoundTrip, EntriesAndRawCopiesCarryEveryByte) {
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    RecordEntry a = MakeEntry(dir.Path(), "a", 2, MakeArrays(1, 80, 75000, 128), 1);
    RecordEntry b = MakeEntry(dir.Path(), "b", 2, MakeArrays(2, 40, 75000, 0), 2);
    std::vector<RecordEntry> batch{a, b};
    // Inserting the batch sets each entry's serialno in place, which the comparisons below rely
    // on.
    ASSERT_TRUE(db.InsertRecords(batch));

    std::vector<RecordEntry> entries;
    ASSERT_TRUE(db.LoadRecordEntries(2, entries));
    ASSERT_EQ(entries.size(), 2u);
    ExpectSameStoredFields(entries[0], batch[0]);  // query order
    ExpectSameStoredFields(entries[1], batch[1]);
    // Entries loaded in bulk come back without working-file paths.
    EXPECT_TRUE(entries[0].ecgFile.empty());

    std::optional<StoredRecordRow> row;
    // The raw load returns the summary columns and each blob as stored, with a per-column null
    // flag instead of working files.
    ASSERT_TRUE(db.LoadRecordRaw(batch[1].serialno, row));
    ASSERT_TRUE(row);
    RecordSummary& summary = row->summary;
    const RecordBlobSet& blobs = row->blobs;
    EXPECT_EQ(summary.filename, batch[1].filename);
    EXPECT_EQ(summary.length, 75000);
    // The ECG blob's Length is expected to equal the record length of 75000.
    EXPECT_EQ(blobs.Length(RecordBlobSet::Ecg), 75000u);
    EXPECT_TRUE(blobs.isNull[RecordBlobSet::Graphic]);
    // Changing patientno and inserting the raw row makes a copy. After serials 1 and 2 from the
    // batch, LastSerial is expected to give 3.
    summary.patientno = 9;
    ASSERT_TRUE(db.InsertRecordRaw(summary, blobs));
    const int32_t copy = db.LastSerial("Records");
    EXPECT_EQ(copy, 3);
    // Every blob column named in kColumnNames must match the source row in both null flag and
    // bytes.
    for (const char* column : RecordBlobSet::kColumnNames) {
        const RawColumn from = ReadColumn(file, column, batch[1].serialno);
        const RawColumn to = ReadColumn(file, column, copy);
        EXPECT_EQ(from.isNull, to.isNull) << column;
        EXPECT_EQ(from.bytes, to.bytes) << column;
    }
}

// UpdateRecordAnalysis takes the arrays from the entry's pointers and counts, not from files, and
// rewrites the finding, config and hrv fields as well.
TEST_F(RoundTrip, UpdateRecordAnalysisWritesTheArraysInMemory) {
    CRecordDatabase db(reporter);
    db.SetWorkDirectory(dir.Path());
    ASSERT_TRUE(db.OpenOrCreate(file));
    RecordEntry e = MakeEntry(dir.Path(), "u", 1, MakeArrays(1, 100, 75000, 64), 1);
    ASSERT_TRUE(db.InsertRecord(e));

    // Type 0 marks an interval that the qrs column stores negated: intervals 250, 260, 270 with
    // types 1, 0, 1 become 250, -260, 270.
    std::vector<int32_t> intervals{250, 260, 270}, types{1, 0, 1}, trend{-3, 4, 5};
    std::array<std::vector<float>, 4> spectra;
    for (int s = 0; s < 4; ++s) spectra[s] = {s + 0.5f, s + 1.5f};
    e.finding = "atrial ectopy";
    e.config.AROrder = 20;
    e.hrv.value[0] = 812.5f;
    e.hrv.N = 4;
    e.intervalCount = 3;
    e.pIntervals = intervals.data();
    e.pIntervalTypes = types.data();
    e.pTrend = trend.data();
    e.trendCount = 3;
    for (int s = 0; s < 4; ++s) e.pSpectra[s] = spectra[s].data();
    ASSERT_TRUE(db.UpdateRecordAnalysis(e));

    EXPECT_EQ(ReadColumn(file, "qrs", e.serialno).bytes, IntBytes({250, -260, 270}));
    EXPECT_EQ(ReadColumn(file, "trend", e.serialno).bytes, IntBytes(trend));
    // The four spectra are written back to back in index order, each two floats here, so spectrum
    // s contributes s + 0.5 and s + 1.5.
    EXPECT_EQ(ReadColumn(file, "graphic", e.serialno).bytes,
              FloatBytes({0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 3.5f, 3.5f, 4.5f}));
    std::optional<RecordEntry> found;
    ASSERT_TRUE(db.LoadRecordFields(e.serialno, found));
    ASSERT_TRUE(found);
    const RecordEntry& loaded = *found;
    EXPECT_EQ(loaded.finding, "atrial ectopy");
    EXPECT_EQ(loaded.config.AROrder, 20);
    EXPECT_EQ(loaded.hrv.value[0], 812.5f);
    EXPECT_EQ(loaded.hrv.N, 4);

    // A trend shorter than the intervals is not written (and not read past its end).
    std::vector<int32_t> shortTrend{7};
    e.pTrend = shortTrend.data();
    e.trendCount = 1;
    // Only the trend column is affected by the short count; qrs still holds the three intervals.
    ASSERT_TRUE(db.UpdateRecordAnalysis(e));
    EXPECT_TRUE(ReadColumn(file, "trend", e.serialno).isNull);
    EXPECT_EQ(ReadColumn(file, "qrs", e.serialno).bytes, IntBytes({250, -260, 270}));

    // No results and no intervals: the bulky columns become NULL.
    e.hrv.N = 0;
    e.intervalCount = 0;
    ASSERT_TRUE(db.UpdateRecordAnalysis(e));
    for (const char* column : {"graphic", "trend", "qrs"})
        EXPECT_TRUE(ReadColumn(file, column, e.serialno).isNull) << column;
    // None of the three updates reports anything, including the ones that write NULL.
    EXPECT_TRUE(reporter.Empty());
}

}  // namespace
}  // namespace vireon::test
