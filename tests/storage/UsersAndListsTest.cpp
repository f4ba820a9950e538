// Users, list orders, deletion and serial numbers.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/StorageHelpers.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh database file in its own temporary folder, and reporter collects whatever
// the database reports.
class Users : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.OpenOrCreate(file)); }
    // The id also builds the address passed to MakeUser. The function returns the serial number
    // that InsertUser wrote into the record.
    int32_t AddUser(const std::string& id) {
        UserRecord u = MakeUser(id, id + "@example.org");
        EXPECT_TRUE(db.InsertUser(u));
        return u.serialno;
    }
    // The seed sets the entry's name, its arrays and its values, so each seed gives a record that
    // can be told apart from the others.
    int32_t AddRecord(int32_t patientno, int seed) {
        RecordEntry e =
            MakeEntry(dir.Path(), "r" + std::to_string(seed), patientno, MakeArrays(seed, 60, 750, 16), seed);
        EXPECT_TRUE(db.InsertRecord(e));
        return e.serialno;
    }

    TempDataHome dir;
    fs::path file = dir / "db.db";
    CollectingReporter reporter;
    CRecordDatabase db{reporter};
};

// The output vectors start out non-empty to show that the Load calls replace their contents rather
// than append to them. An empty table counts as success and reports nothing.
TEST_F(Users, EmptyTableGivesEmptyListsAndSuccess) {
    std::vector<UserRecord> users{MakeUser("x", "y")};
    EXPECT_TRUE(db.LoadUsers(users));
    EXPECT_TRUE(users.empty());
    std::vector<RecordSummary> records(3);
    EXPECT_TRUE(db.LoadRecordSummaries(1, records));
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(reporter.Empty());
}

TEST_F(Users, InsertedUserComesBackFieldByField) {
    UserRecord u = MakeUser("ID-1", "first@example.org");
    // The CR LF pair and the accented letters check that the note comes back byte for byte.
    u.note = "tall\r\nnote with ünïcödé";
    ASSERT_TRUE(db.InsertUser(u));
    // The first insert into a new database gets serial number 1.
    EXPECT_EQ(u.serialno, 1);
    std::optional<UserRecord> found;
    ASSERT_TRUE(db.LoadUser(1, found));
    ASSERT_TRUE(found);
    const UserRecord& back = *found;
    EXPECT_EQ(back.name, u.name);
    EXPECT_EQ(back.id, u.id);
    EXPECT_EQ(back.dob, u.dob);
    EXPECT_EQ(back.sex, u.sex);
    EXPECT_EQ(back.height, u.height);
    EXPECT_EQ(back.weight, u.weight);
    EXPECT_EQ(back.note, u.note);
    EXPECT_EQ(back.createddate, u.createddate);
    EXPECT_EQ(back.createdtime, u.createdtime);

    // missing starts out holding a value: an unknown serial number still returns true, but it
    // resets the optional.
    std::optional<UserRecord> missing = u;
    ASSERT_TRUE(db.LoadUser(99, missing));
    EXPECT_FALSE(missing.has_value());
}

TEST_F(Users, UpdateChangesTheTextsButNotTheCreationStamp) {
    UserRecord u = MakeUser("A", "a@x");
    ASSERT_TRUE(db.InsertUser(u));
    u.name = "new@x";
    u.id = "A2";
    u.weight = "71";
    // The date is changed only in memory. UpdateUser leaves the stored creation stamp alone, so
    // the value written at insert comes back.
    u.createddate = "01/01/1999";
    ASSERT_TRUE(db.UpdateUser(u));
    std::optional<UserRecord> found;
    ASSERT_TRUE(db.LoadUser(u.serialno, found));
    ASSERT_TRUE(found);
    const UserRecord& back = *found;
    EXPECT_EQ(back.name, "new@x");
    EXPECT_EQ(back.id, "A2");
    EXPECT_EQ(back.weight, "71");
    EXPECT_EQ(back.createddate, "05/03/2024");
}

TEST_F(Users, UsersAreListedInDescendingIdOrder) {
    // The ids are inserted out of order. Lowercase "b" sorts above "C" because the comparison is
    // by bytes.
    for (const char* id : {"B", "C", "A", "b"}) AddUser(id);
    std::vector<UserRecord> users;
    ASSERT_TRUE(db.LoadUsers(users));
    std::vector<std::string> ids;
    for (const auto& u : users) ids.push_back(u.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "C", "B", "A"}));  // byte order
    for (const auto& u : users) EXPECT_EQ(u.flag, 0);
}

TEST_F(Users, IdLookups) {
    const int32_t a = AddUser("A");
    AddUser("B");
    const struct {
        const char* id;
        bool exists;
    } cases[] = {{"A", true}, {"a", false}, {"A' or '1'='1", false}};
    for (const auto& c : cases) {
        // exists starts at the opposite of the expected answer, so a call that never sets it fails
        // the check.
        bool exists = !c.exists;
        ASSERT_TRUE(db.UserIdExists(c.id, exists)) << c.id;
        EXPECT_EQ(exists, c.exists) << c.id;
    }
    // FindUserSerial opens the database by its path, apart from db.
    EXPECT_EQ(FindUserSerial(file, "A", reporter), a);
    EXPECT_FALSE(FindUserSerial(file, "Z", reporter).has_value());
}

// A record of another user sits between this user's records. The list comes back by descending
// serial number.
TEST_F(Users, RecordListsAreNewestFirst) {
    const int32_t user = AddUser("A");
    const int32_t other = AddUser("B");
    const int32_t r1 = AddRecord(user, 1);
    AddRecord(other, 2);
    const int32_t r3 = AddRecord(user, 3);
    const int32_t r4 = AddRecord(user, 4);

    std::vector<RecordSummary> list;
    ASSERT_TRUE(db.LoadRecordSummaries(user, list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].serialno, r4);
    EXPECT_EQ(list[1].serialno, r3);
    EXPECT_EQ(list[2].serialno, r1);
    EXPECT_EQ(list[0].patientno, user);
    EXPECT_EQ(list[0].length, 0);
    EXPECT_EQ(list[0].finding, "finding 4");
    EXPECT_TRUE(list[0].ecgFile.empty());

    std::vector<HrvListRow> hrv;
    // The HRV rows follow the same newest-first order, so hrv[0] belongs to the same record as
    // list[0].
    ASSERT_TRUE(db.LoadHrvList(user, hrv));
    ASSERT_EQ(hrv.size(), 3u);
    EXPECT_EQ(hrv[0].summary.filename, list[0].filename);
    EXPECT_EQ(hrv[2].summary.sdnn, "41");
    EXPECT_EQ(hrv[0].hrv.value[0], 4.5f);
    EXPECT_EQ(hrv[0].hrv.value[53], 57.5f);
    EXPECT_EQ(hrv[0].hrv.value[58], 0.0f);
    EXPECT_EQ(hrv[0].hrv.N, 0);
}

TEST_F(Users, DeleteUserRemovesTheUsersRecordsOnly) {
    const int32_t gone = AddUser("A");
    const int32_t kept = AddUser("B");
    AddRecord(gone, 1);
    AddRecord(kept, 2);
    AddRecord(gone, 3);
    // DeleteUser needs only the serial number. The user's records go with the user, and the other
    // user keeps theirs.
    UserRecord u;
    u.serialno = gone;
    ASSERT_TRUE(db.DeleteUser(u));
    std::vector<RecordSummary> list;
    ASSERT_TRUE(db.LoadRecordSummaries(gone, list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(db.LoadRecordSummaries(kept, list));
    EXPECT_EQ(list.size(), 1u);
    std::vector<UserRecord> users;
    ASSERT_TRUE(db.LoadUsers(users));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].serialno, kept);
}

// The highest user and the highest record are deleted before the reopen. The next inserts still
// continue above them.
TEST_F(Users, SerialNumbersAreNeverReused) {
    AddUser("A");
    const int32_t b = AddUser("B");
    const int32_t r1 = AddRecord(b, 1);
    const int32_t r2 = AddRecord(b, 2);
    // The one-element list carries only the serial number of the record to delete.
    std::vector<RecordSummary> last{RecordSummary{}};
    last[0].serialno = r2;
    ASSERT_TRUE(db.DeleteRecords(last));
    UserRecord ub;
    ub.serialno = b;
    ASSERT_TRUE(db.DeleteUser(ub));  // also takes r1
    db.Close();
    ASSERT_TRUE(db.OpenOrCreate(file));
    EXPECT_EQ(db.LastSerial("Patients"), b);
    EXPECT_EQ(db.LastSerial("Records"), r2);
    EXPECT_EQ(AddUser("C"), b + 1);
    // Patient 1 is user A, the only user left.
    const int32_t r3 = AddRecord(1, 3);
    EXPECT_EQ(r3, r2 + 1);
    EXPECT_NE(r3, r1);
    // The table name must match exactly; any other name gives 0.
    EXPECT_EQ(db.LastSerial("patients"), 0);  // exact name only
}

TEST_F(Users, DeleteRecordsRemovesEachListedRow) {
    const int32_t u = AddUser("A");
    const int32_t r1 = AddRecord(u, 1);
    const int32_t r2 = AddRecord(u, 2);
    const int32_t r3 = AddRecord(u, 3);
    // The list names the first and last records, in reverse order, and skips the middle one.
    std::vector<RecordSummary> chosen(2);
    chosen[0].serialno = r3;
    chosen[1].serialno = r1;
    ASSERT_TRUE(db.DeleteRecords(chosen));
    std::vector<RecordSummary> list;
    ASSERT_TRUE(db.LoadRecordSummaries(u, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].serialno, r2);
}

TEST(UserStamp, CreationDateAndTimeFormats) {
    std::tm t{};
    t.tm_year = 2012 - 1900;
    // tm_mon counts from 0, so 2 means March. This gives "05/03/2012" in day/month/year form, with
    // every field padded to two digits.
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 4;
    t.tm_sec = 9;
    UserRecord u;
    StampUserCreation(u, t);
    EXPECT_EQ(u.createddate, "05/03/2012");
    EXPECT_EQ(u.createdtime, "07:04:09");
}

}  // namespace
}  // namespace vireon::test
