// A new row's serial number is the row id SQLite gave that very insert; an insert
// that gives none, or one beyond the serial numbers' range, fails and leaves no row.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

TEST(SerialNumbers, AnInsertWithoutAUsableSerialNumberFailsAndLeavesNoRow) {
    struct Case {
        const char* name;
        const char* setup;
        std::string problem;  // after "the new row of <file> "
    };
    const Case cases[] = {
        {"the sequence is at the largest serial number", "update sqlite_sequence set seq = 2147483647",
         "got the serial number 2147483648, beyond the largest serial number 2147483647"},
        {"a trigger drops the row",
         "create trigger skipUser before insert on Patients begin select raise(ignore); end; "
         "create trigger skipRecord before insert on Records begin select raise(ignore); end",
         "got no serial number"},
    };
    for (const Case& c : cases) {
        TempDataHome dir;
        const fs::path file = dir / "database.db";
        CollectingReporter reporter;
        UserRecord owner = MakeUser("A", "a@x");
        {
            CRecordDatabase db(reporter);
            ASSERT_TRUE(db.OpenOrCreate(file));
            ASSERT_TRUE(db.InsertUser(owner));
            RecordEntry first = MakeEntry(dir.Path(), "first", owner.serialno, MakeArrays(1, 60, 750, 16), 1);
            ASSERT_TRUE(db.InsertRecord(first));
        }
        ASSERT_TRUE(ExecuteSql(file, c.setup));
        const std::string failure = "the new row of " + file.string() + " " + c.problem;

        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        UserRecord user = MakeUser("B", "b@x");
        EXPECT_FALSE(db.InsertUser(user)) << c.name;
        EXPECT_EQ(user.serialno, 0) << c.name;

        RecordEntry entry = MakeEntry(dir.Path(), "single", owner.serialno, MakeArrays(2, 60, 750, 16), 2);
        entry.serialno = 0;
        EXPECT_FALSE(db.InsertRecord(entry)) << c.name;
        EXPECT_EQ(entry.serialno, 0) << c.name;
        EXPECT_TRUE(fs::exists(entry.ecgFile)) << c.name << ": a failed insert keeps its files";

        std::vector<RecordEntry> batch = {
            MakeEntry(dir.Path(), "b1", owner.serialno, MakeArrays(3, 60, 750, 16), 3),
            MakeEntry(dir.Path(), "b2", owner.serialno, MakeArrays(4, 60, 750, 16), 4)};
        EXPECT_FALSE(db.InsertRecords(batch)) << c.name;

        std::optional<StoredRecordRow> row;
        ASSERT_TRUE(db.LoadRecordRaw(1, row));
        ASSERT_TRUE(row);
        EXPECT_FALSE(db.InsertRecordRaw(row->summary, row->blobs)) << c.name;

        db.Close();
        ASSERT_EQ(reporter.Entries().size(), 4u) << c.name;
        for (const auto& e : reporter.Entries()) {
            EXPECT_EQ(e.caption, "SQLite Error - Insert") << c.name;
            EXPECT_EQ(e.text, failure) << c.name;
        }
        EXPECT_EQ(CountRows(file, "Patients"), 1) << c.name;
        EXPECT_EQ(CountRows(file, "Records"), 1) << c.name;
    }
}

}  // namespace
}  // namespace vireon::test
