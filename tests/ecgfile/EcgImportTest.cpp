// A standard ECG file stored through the pipeline: every piece becomes a record
// of the user, in piece order, and the work folder is left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ecgfile/EcgFileWriters.h"
#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "vireon/ecgfile/EcgImport.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

TEST(EcgImport, EveryPieceIsStoredForTheUserInPieceOrder) {
    TempFolder folder("vireon-ecgfile-import");
    std::vector<double> mv = SamplesInMillivolts(VIREON_SAMPLES);
    ASSERT_FALSE(mv.empty()) << "the sample recordings could not be read";
    const fs::path edf = folder.Path() / "three.edf";
    ASSERT_TRUE(WriteTestEdf(edf, {{"ECG", "mV", 125, mv}}, TestStart{2023, 6, 1, 9, 0, 0}));
    const fs::path db = folder.Path() / "records.db";
    CollectingReporter reporter;
    UserRecord user;
    user.id = "P-1";
    {
        CRecordDatabase d(reporter);
        ASSERT_TRUE(d.OpenOrCreate(db));
        ASSERT_TRUE(d.InsertUser(user));
    }
    const fs::path work = folder.Path() / "work";
    fs::create_directories(work);
    EcgImportOptions options;
    options.jobs = 2;
    options.workDirectory = work;
    std::vector<int> percents;
    options.progress = [&](int p) { percents.push_back(p); };
    const EcgImportResult r = ImportEcgFile(edf, user.serialno, db, reporter, options);
    ASSERT_EQ(r.file.error, "");
    EXPECT_TRUE(reporter.Empty());
    ASSERT_TRUE(r.stored.stored);
    ASSERT_EQ(r.stored.records.size(), 3u);
    EXPECT_EQ(r.storedPieces, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(r.clipped, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(r.stored.records[0].filename, "20230601_0900_01");
    EXPECT_EQ(r.stored.records[2].filename, "20230601_0910_03");
    for (const RecordSummary& s : r.stored.records) EXPECT_EQ(s.patientno, user.serialno);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(fs::is_empty(work)) << "the pieces and derived files are gone";
}

}  // namespace
}  // namespace vireon::test
