// The whole-database export and the per-user file are consistent copies made
// beside their target and renamed into place: never torn by a writer, never
// replacing the database they copy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "StorageTestSupport.h"
#include "vireon/storage/DatabaseExport.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/SqliteHandles.h"
#include "vireon/storage/UserDatabaseFile.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Opens the file read-only and returns the first row of integrity_check ("ok" for a sound file).
// When the file cannot be opened or the check cannot run, returns the error text.
std::string IntegrityOf(const fs::path& file) {
    std::string error;
    sql::Connection c = sql::OpenConnection(file, error, sql::OpenMode::ReadOnly);
    if (!c) return error;
    sql::Statement q(c.get(), "pragma integrity_check");
    if (!q.ok() || q.Step() != SQLITE_ROW) return sqlite3_errmsg(c.get());
    return q.Text(0);
}

// Counts the Records rows that match condition, which is pasted into the SQL text. Returns -1 when
// the query cannot run or gives no row.
int64_t CountWhere(const fs::path& file, const std::string& condition) {
    std::string error;
    sql::Connection c = sql::OpenConnection(file, error, sql::OpenMode::ReadOnly);
    sql::Statement q(c.get(), "select count(*) from Records where " + condition);
    if (!q.ok() || q.Step() != SQLITE_ROW) return -1;
    return q.Int(0);
}

// Masked with perms::all, so only the rwx bits for owner, group and others are compared.
fs::perms Permissions(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

// Read and write for the owner only, which is mode 0600.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST(Export, IsOneCommittedStateWhileAnotherConnectionWrites) {
    TempDataHome dir;
    CollectingReporter reporter;
    const fs::path file = dir / "database.db";
    constexpr int kRecords = 8;
    {
        // Five-minute recordings: the copy takes several steps.
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        UserRecord u = MakeUser("A", "a@mail.example");
        ASSERT_TRUE(db.InsertUser(u));
        for (int i = 0; i < kRecords; ++i) {
            RecordEntry e =
                MakeEntry(dir.Path(), "r" + std::to_string(i), u.serialno, MakeArrays(i, 100, 75000, 64), i);
            ASSERT_TRUE(db.InsertRecord(e));
        }
    }
    // Every row is marked 'before', so later counts can tell the committed state before the writer
    // from the state after it.
    ASSERT_TRUE(ExecuteSql(file, "update Records set finding='before'"));

    const fs::path target = dir / "export.db";
    std::thread writer;
    std::string writerError;
    std::atomic<bool> writerDone{false};
    bool started = false;
    // The progress callback starts the writer only once, the first time percent is at least 30 and
    // below 100. It then sleeps 300 ms so the writer tries to commit while the copy is still
    // running.
    const bool exported = ExportDatabase(file, target, reporter, [&](int percent, std::string_view) {
        if (started || percent < 30 || percent >= 100) return;
        started = true;
        // In the middle of the copy another connection changes every Records page
        // and adds a recording.
        writer = std::thread([&] {
            std::string error;
            // The writer uses its own connection, not the one the export uses.
            sql::Connection c = sql::OpenConnection(file, error);
            // On failure, writerError holds SQLite's message, or "cannot open" when that message
            // is empty.
            if (!c ||
                sql::Execute(
                    c.get(),
                    "begin; update Records set finding='after'; "
                    "insert into Records(patientno, finding, ecg) values(1, 'after', zeroblob(400000)); "
                    "commit;",
                    error) != SQLITE_OK)
                writerError = error.empty() ? "cannot open" : error;
            writerDone = true;
        });
        std::this_thread::sleep_for(300ms);
    });
    // The writer is joined before any assertion, so it never outlives the locals it captured by
    // reference.
    if (writer.joinable()) writer.join();
    ASSERT_TRUE(exported);
    ASSERT_TRUE(started) << "the copy went in a single step";
    EXPECT_TRUE(writerDone);
    EXPECT_EQ(writerError, "") << "the writer waits for the copy, then commits";

    // The copy is whole and holds the state before the change; the database has it.
    EXPECT_EQ(IntegrityOf(target), "ok");
    // The copy has exactly kRecords rows, all 'before', so nothing of the writer's transaction got
    // into it. The source has all kRecords + 1 rows marked 'after'.
    EXPECT_EQ(CountWhere(target, "finding='before'"), kRecords);
    EXPECT_EQ(CountWhere(target, "finding<>'before'"), 0);
    EXPECT_EQ(CountWhere(file, "finding='after'"), kRecords + 1);
    // The exported file is readable and writable by its owner only.
    EXPECT_EQ(Permissions(target), kOwnerOnly);
}

// A fixture database with two users and the name of the first one's file today.
struct UserFileCase {
    // Builds a database with users A and B, each with one recording. It then takes user A's file
    // name from today's local date; localtime_r fills the given struct.
    explicit UserFileCase(const TempDataHome& dir, const fs::path& database) : database(database) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        EXPECT_TRUE(db.OpenOrCreate(database));
        int seed = 1;
        for (const char* id : {"A", "B"}) {
            UserRecord u = MakeUser(id, std::string(id) + "@mail.example");
            EXPECT_TRUE(db.InsertUser(u));
            users.push_back(u);
            RecordEntry e = MakeEntry(dir.Path(), "u" + std::to_string(seed), u.serialno,
                                      MakeArrays(seed, 70, 7500, 32), seed);
            ++seed;
            EXPECT_TRUE(db.InsertRecord(e));
        }
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        name = UserDatabaseFileName(users[0], today);
    }
    fs::path database;
    std::vector<UserRecord> users;
    std::string name;
};

// Four ways the user file's path can lead to the database itself. In each, CreateUserDatabaseFile
// must refuse, report one error, leave made empty and keep the database's bytes and rows as they
// were.
TEST(UserFile, NeverReplacesNorRemovesTheDatabaseItsNameResolvesTo) {
    enum class Shape {
        DatabaseIsTheUserFile,
        DatabaseIsASymlinkToIt,
        UserFileIsASymlinkToTheDatabase,
        HardLink
    };
    for (Shape shape : {Shape::DatabaseIsTheUserFile, Shape::DatabaseIsASymlinkToIt,
                        Shape::UserFileIsASymlinkToTheDatabase, Shape::HardLink}) {
        TempDataHome dir;
        const fs::path out = dir / "out";
        fs::create_directory(out);
        // Where the database really lies.
        const fs::path real = dir / "real.db";
        UserFileCase c(dir, real);
        const fs::path userFile = out / c.name;
        fs::path database = real;
        switch (shape) {
            case Shape::DatabaseIsTheUserFile:
                // The database is moved to exactly the user file's path.
                fs::rename(real, userFile);
                database = userFile;
                break;
            case Shape::DatabaseIsASymlinkToIt:
                fs::rename(real, userFile);
                // database.db is a symlink to the user file, so the database path and the user
                // file's path differ only through the link.
                database = out / "database.db";
                fs::create_symlink(userFile, database);
                break;
            case Shape::UserFileIsASymlinkToTheDatabase:
                // The user file's path is a symlink to the real database.
                fs::create_symlink(real, userFile);
                break;
            case Shape::HardLink:
                // A hard link gives the same file two names, with no link to follow.
                fs::create_hard_link(real, userFile);
                break;
        }
        // Bytes taken before the call, so any write to the database shows in the comparison after
        // it.
        const auto before = FileBytes(database);
        CollectingReporter reporter;
        fs::path made;
        EXPECT_FALSE(CreateUserDatabaseFile(c.users[0], database, out, reporter, made))
            << static_cast<int>(shape);
        EXPECT_TRUE(made.empty());
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].caption, "Error");
        EXPECT_EQ(reporter.Entries()[0].text, "Could not create database file " + userFile.string() +
                                                  ": it is the database " + database.string() + " itself");
        // The database is whole: both users and their recordings.
        EXPECT_EQ(FileBytes(database), before) << static_cast<int>(shape);
        EXPECT_EQ(CountRows(database, "Patients"), 2);
        EXPECT_EQ(CountRows(database, "Records"), 2);
        // The refused call also leaves the file at the user file's path in place.
        EXPECT_TRUE(fs::exists(userFile));
    }
}

TEST(UserFile, ReplacesAnEarlierFileWithOneForTheOwnerOnly) {
    TempDataHome dir;
    UserFileCase c(dir, dir / "database.db");
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // The earlier file has the target name and mode 0644; it must be replaced by a 0600 file.
    const fs::path earlier = out / c.name;
    { std::ofstream(earlier) << "yesterday's upload"; }
    fs::permissions(earlier, fs::perms(0644));

    CollectingReporter reporter;
    fs::path made;
    ASSERT_TRUE(CreateUserDatabaseFile(c.users[0], c.database, out, reporter, made));
    EXPECT_EQ(made, earlier);
    EXPECT_EQ(Permissions(made), kOwnerOnly);
    EXPECT_EQ(IntegrityOf(made), "ok");
    // The new file holds only user A's one patient row and one recording.
    EXPECT_EQ(CountRows(made, "Patients"), 1);
    EXPECT_EQ(CountRows(made, "Records"), 1);
    EXPECT_EQ(CountRows(c.database, "Patients"), 2) << "the database keeps every user";
    EXPECT_TRUE(reporter.Empty());
    // The out folder holds only the final file, so no copy made beside the target stays behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

}  // namespace
}  // namespace vireon::test
