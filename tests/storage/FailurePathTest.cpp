// What the database layer does when SQLite refuses: a read-only file, a file that
// is not a database, and a batch whose insert fails in the middle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "StorageTestSupport.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Makes a file read-only for the whole process; for root, whom the mode bits do
// not stop, the file is also made immutable. Undone at the end.
class ReadOnlyFile {
public:
    // Sets the mode to read-only for everyone, then asks access() whether the process can still
    // write. Only when it can, as root can, does it try to set FS_IMMUTABLE_FL through the Linux
    // inode-flag ioctls. readOnly_ ends true when the mode bits alone deny writing or when the
    // flag was set. It ends false when those ioctls fail, for example without the capability to
    // set the flag or on a filesystem without inode flags.
    explicit ReadOnlyFile(const fs::path& file) : file_(file) {
        fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // access() checks with the real user id, and for root it grants W_OK despite the mode
        // bits, so a nonzero result here means the mode alone is enough.
        if (::access(file_.c_str(), W_OK) != 0) {
            readOnly_ = true;
            return;
        }
        const int fd = ::open(file_.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Both flags come from the same result, so the destructor only tries to clear the
            // immutable bit when this constructor managed to set it.
            immutable_ = readOnly_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    // The immutable bit is cleared before the mode is restored, because on Linux an immutable file
    // refuses permission changes too. The error_code overload keeps a failure here from throwing
    // out of the destructor.
    ~ReadOnlyFile() {
        if (immutable_) {
            const int fd = ::open(file_.c_str(), O_RDONLY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        std::error_code ec;
        // The restored mode is owner read and write only, not whatever mode the file had before.
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    bool readOnly() const { return readOnly_; }

private:
    fs::path file_;
    bool readOnly_ = false;
    bool immutable_ = false;
};

// Each test starts from a fresh temporary directory holding db.db with one user and one record.
// These are written through a database object that goes out of scope at the end of SetUp, so the
// test body opens the file with its own object.
class Failures : public ::testing::Test {
protected:
    void SetUp() override {
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        user = MakeUser("A", "a@x");
        ASSERT_TRUE(db.InsertUser(user));
        RecordEntry e = MakeEntry(dir.Path(), "first", user.serialno, MakeArrays(1, 60, 750, 16), 1);
        ASSERT_TRUE(db.InsertRecord(e));
        // InsertRecord fills in the serial it assigned; later tests compute expected serials and
        // delete targets from first.
        first = e.serialno;
    }

    // dir must stay declared before file, because members are initialized in declaration order and
    // file is built from dir.
    TempDataHome dir;
    fs::path file = dir / "db.db";
    CollectingReporter reporter;
    UserRecord user;
    int32_t first = 0;
};

TEST_F(Failures, ReadOnlyFileReadsButRefusesEveryWrite) {
    ReadOnlyFile lock(file);
    // Skipped rather than failed when neither the mode bits nor the immutable flag could stop
    // writes, since then every write below would succeed.
    if (!lock.readOnly()) GTEST_SKIP() << "cannot make a file read-only here";
    CRecordDatabase db(reporter);
    // Opening a file that already has the full schema is expected to succeed without writing, so
    // the read-only file still opens and reads work.
    ASSERT_TRUE(db.OpenOrCreate(file));
    std::vector<UserRecord> users;
    ASSERT_TRUE(db.LoadUsers(users));
    EXPECT_EQ(users.size(), 1u);
    EXPECT_TRUE(reporter.Empty());

    UserRecord u = MakeUser("B", "b@x");
    EXPECT_FALSE(db.InsertUser(u));
    RecordEntry e = MakeEntry(dir.Path(), "ro", user.serialno, MakeArrays(2, 60, 750, 16), 2);
    std::vector<RecordEntry> batch{e};
    EXPECT_FALSE(db.InsertRecords(batch));
    EXPECT_TRUE(fs::exists(e.ecgFile));  // nothing stored, nothing lost
    EXPECT_FALSE(db.UpdateUser(user));
    EXPECT_FALSE(db.DeleteUser(user));
    EXPECT_FALSE(db.SaveConfig(DefaultAnalysisConfig()));
    // One report per refused write, in call order; SaveConfig is expected to report under the same
    // update caption as UpdateUser.
    EXPECT_EQ(Captions(reporter), (std::vector<std::string>{"SQLite Error - Insert", "SQLite Error - Insert",
                                                            "SQLite Error - update", "SQLite Error - DELETE",
                                                            "SQLite Error - update"}));
    for (const auto& r : reporter.Entries()) {
        EXPECT_NE(r.text.find("readonly"), std::string::npos) << r.text;
        EXPECT_EQ(r.icon, ReportIcon::Warning);
    }
    EXPECT_NE(db.LastFailure().find("readonly"), std::string::npos);
}

// The file is 512 copies of a 27-byte phrase, 13824 bytes in all. That is long enough for SQLite
// to read a whole header and reject the file as not a database.
TEST_F(Failures, FileThatIsNotADatabaseFailsToOpen) {
    const fs::path bogus = dir / "bogus.db";
    {
        std::ofstream out(bogus, std::ios::binary);
        for (int i = 0; i < 512; ++i) out << "this is not an SQLite file ";
    }
    const auto before = FileBytes(bogus);
    // Runs once through the path that would create the schema and once through the one that opens
    // as is. Each pass uses a cleared reporter and a new object, and either way expects exactly
    // one report and a closed database.
    for (bool createSchema : {true, false}) {
        reporter.Clear();
        CRecordDatabase db(reporter);
        EXPECT_FALSE(createSchema ? db.OpenOrCreate(bogus) : db.OpenAsIs(bogus));
        EXPECT_FALSE(db.IsOpen());
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].caption, "SQLite Error");
        EXPECT_NE(reporter.Entries()[0].text.find("not a database"), std::string::npos);
        std::vector<UserRecord> users;
        EXPECT_FALSE(db.LoadUsers(users));
    }
    // Neither open path may alter the file, not even by trying to create tables in it.
    EXPECT_EQ(FileBytes(bogus), before);
}

TEST_F(Failures, FailedInsertMidBatchStoresNothingAndKeepsEveryFile) {
    // In LIKE the underscore matches any single character, so this trigger refuses any filename of
    // three or more characters ending in 02. The message given to RAISE is what the reporter is
    // expected to show.
    ASSERT_TRUE(ExecuteSql(file,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Records WHEN NEW.filename LIKE '%_02' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    std::vector<RecordEntry> batch;
    for (int seed : {1, 2, 3})
        batch.push_back(MakeEntry(dir.Path(), "b" + std::to_string(seed), user.serialno,
                                  MakeArrays(seed, 60, 750, 16), seed));
    // Only this entry is meant to match the trigger, so the failure comes after batch[0] has
    // already been inserted in the same call.
    batch[1].filename = "20240305_0912_02";
    std::vector<std::vector<unsigned char>> ecgBefore;
    // Byte snapshots prove afterwards that the failed batch neither removed nor rewrote any
    // working file.
    for (const auto& e : batch) ecgBefore.push_back(FileBytes(e.ecgFile));

    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    EXPECT_FALSE(db.InsertRecords(batch));
    ASSERT_EQ(Captions(reporter), std::vector<std::string>{"SQLite Error - Insert"});
    EXPECT_EQ(reporter.Entries()[0].text, "refused by test");
    // A count of one means batch[0], inserted before the refused row, was rolled back with it.
    EXPECT_EQ(CountRows(file, "Records"), 1);  // only the record of SetUp
    for (size_t i = 0; i < batch.size(); ++i) {
        for (const auto& f : {batch[i].ecgFile, batch[i].rriFile, batch[i].trdFile, batch[i].psdFile})
            EXPECT_TRUE(fs::exists(f)) << f;
        EXPECT_EQ(FileBytes(batch[i].ecgFile), ecgBefore[i]);
    }

    // The failed transaction was rolled back: the connection writes again, and a
    // retry of the batch without the refused record stores both and removes their files.
    reporter.Clear();
    // Because the rolled-back insert used up no serial, the two rows get first + 1 and first + 2.
    // Successful inserts delete their entries' working files, while batch[1], left out, keeps its
    // own.
    std::vector<RecordEntry> retry{batch[0], batch[2]};
    ASSERT_TRUE(db.InsertRecords(retry));
    EXPECT_TRUE(reporter.Empty());
    EXPECT_EQ(CountRows(file, "Records"), 3);
    EXPECT_FALSE(fs::exists(batch[0].ecgFile));
    EXPECT_FALSE(fs::exists(batch[2].rriFile));
    EXPECT_TRUE(fs::exists(batch[1].ecgFile));
    EXPECT_EQ(retry[0].serialno, first + 1);
    EXPECT_EQ(retry[1].serialno, first + 2);
}

// The single-record path must behave as the batch does: a refused insert keeps the files it would
// otherwise delete.
TEST_F(Failures, FailedSingleInsertKeepsItsFiles) {
    ASSERT_TRUE(ExecuteSql(
        file, "CREATE TRIGGER refuse BEFORE INSERT ON Records BEGIN SELECT RAISE(ABORT, 'no'); END"));
    RecordEntry e = MakeEntry(dir.Path(), "one", user.serialno, MakeArrays(4, 60, 750, 16), 4);
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    EXPECT_FALSE(db.InsertRecord(e));
    EXPECT_TRUE(fs::exists(e.ecgFile));
    EXPECT_TRUE(fs::exists(e.rriFile));
}

TEST_F(Failures, FailedDeleteInTheMiddleDeletesNothing) {
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    RecordEntry e = MakeEntry(dir.Path(), "second", user.serialno, MakeArrays(2, 60, 750, 16), 2);
    ASSERT_TRUE(db.InsertRecord(e));
    // The object is closed while a separate connection adds the trigger, then reopened so it works
    // against the changed schema.
    db.Close();
    ASSERT_TRUE(ExecuteSql(file, "CREATE TRIGGER keep BEFORE DELETE ON Records WHEN OLD.serialno = " +
                                     std::to_string(e.serialno) + " BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    ASSERT_TRUE(db.OpenOrCreate(file));
    // Only serialno is set. The first row comes before the one the trigger protects, so a count of
    // two afterwards shows that deleting the first was undone too.
    std::vector<RecordSummary> chosen(2);
    chosen[0].serialno = first;
    chosen[1].serialno = e.serialno;
    EXPECT_FALSE(db.DeleteRecords(chosen));
    EXPECT_EQ(Captions(reporter), std::vector<std::string>{"SQLite Error - DELETE"});
    EXPECT_EQ(CountRows(file, "Records"), 2);
    // No transaction is left open behind the failure.
    UserRecord u = MakeUser("B", "b@x");
    EXPECT_TRUE(db.InsertUser(u));
}

// A lookup that SQLite cannot answer is a failure, told apart from "no such row":
// false, reported, and the caller's optional left as it was.
TEST_F(Failures, LookupsThatCannotBeAnsweredFailAndLeaveTheirResultAlone) {
    // Renaming the tables keeps the file a valid database but makes every query on the old names
    // fail with no such table.
    for (const char* table : {"Patients", "Records", "Configs"})
        ASSERT_TRUE(ExecuteSql(file, std::string("ALTER TABLE ") + table + " RENAME TO Old" + table));
    CRecordDatabase db(reporter);
    // OpenAsIs is used because the opening paths that check the schema refuse a file without a
    // Patients table.
    ASSERT_TRUE(db.OpenAsIs(file));

    std::optional<UserRecord> userRow = user;
    EXPECT_FALSE(db.LoadUser(user.serialno, userRow));
    EXPECT_EQ(userRow->id, "A");
    EXPECT_FALSE(db.FindUserById("A", userRow));
    EXPECT_EQ(userRow->id, "A");
    bool exists = true;
    EXPECT_FALSE(db.UserIdExists("A", exists));

    RecordEntry kept;
    kept.filename = "kept";
    std::optional<RecordEntry> entry = kept;
    EXPECT_FALSE(db.LoadRecord(first, entry));
    EXPECT_EQ(entry->filename, "kept");
    EXPECT_FALSE(db.LoadRecordFields(first, entry));
    EXPECT_EQ(entry->filename, "kept");
    std::optional<StoredRecordRow> row = StoredRecordRow{};
    row->summary.filename = "kept";
    EXPECT_FALSE(db.LoadRecordRaw(first, row));
    EXPECT_EQ(row->summary.filename, "kept");

    std::optional<AnalysisConfig> config = AnalysisConfig{};
    EXPECT_FALSE(db.LoadConfig(config));
    EXPECT_TRUE(config.has_value());
    EXPECT_FALSE(db.LoadStoredConfig(config));
    EXPECT_TRUE(config.has_value());

    // Eight lookups fail above, from LoadUser to LoadStoredConfig, and each is reported under the
    // same get serial caption.
    EXPECT_EQ(Captions(reporter), std::vector<std::string>(8, "SQLite Error - get serial"));
    for (const auto& e : reporter.Entries())
        EXPECT_NE(e.text.find("no such table"), std::string::npos) << e.text;
}

// The object is never opened, so each call must fail by itself and report. UserIdExists is
// expected to set its out value to false even though it fails.
TEST_F(Failures, OperationsOnAClosedDatabaseFailWithTheirCaption) {
    CRecordDatabase db(reporter);
    UserRecord u = MakeUser("B", "b@x");
    EXPECT_FALSE(db.InsertUser(u));
    std::vector<RecordSummary> list;
    EXPECT_FALSE(db.LoadRecordSummaries(1, list));
    bool exists = true;
    EXPECT_FALSE(db.UserIdExists("A", exists));
    EXPECT_FALSE(exists);
    EXPECT_EQ(Captions(reporter),
              (std::vector<std::string>{"SQLite Error - Insert", "SQLite Error - get serial",
                                        "SQLite Error - get serial"}));
}

}  // namespace
}  // namespace vireon::test
