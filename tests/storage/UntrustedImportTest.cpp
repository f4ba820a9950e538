// Import of database files from outside: hostile or damaged files are refused
// promptly, before anything is copied and without being written to; every
// recording of an accepted file is either copied or counted as not copied.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <sqlite3.h>

#include "StorageTestSupport.h"
#include "vireon/storage/DatabaseImport.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/SqliteHandles.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPatientsTable =
    "CREATE TABLE Patients(serialno integer primary key autoincrement, name char, id char, dob char, sex "
    "char, "
    "height char, weight char, note char, createddate char, createdtime char)";
constexpr const char* kRecordsColumns =
    "serialno integer primary key autoincrement, patientno integer, filename char, date char, time char, "
    "length integer, hr char, st char, sdnn char, type char, finding char, config blob, hrv blob, graphic "
    "blob, "
    "trend blob, setting blob, feature blob, ecg blob, beat blob";

// A database file with users and recordings, made by the program itself.
void MakeSource(const TempDataHome& dir, const fs::path& file,
                const std::vector<std::pair<std::string, int>>& users, int seed = 1) {
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    for (const auto& [id, count] : users) {
        UserRecord u = MakeUser(id, id + "@mail.example");
        ASSERT_TRUE(db.InsertUser(u));
        for (int i = 0; i < count; ++i, ++seed) {
            RecordEntry e = MakeEntry(dir.Path(), "s" + std::to_string(seed), u.serialno,
                                      MakeArrays(seed, 70, 7500, 32), seed);
            ASSERT_TRUE(db.InsertRecord(e));
        }
    }
    ASSERT_TRUE(reporter.Empty());
}

struct Refusal {
    const char* name;
    std::string sql;    // builds the source file ("" for the byte contents below)
    std::string bytes;  // written as the file when sql is empty
    const char* caption;
    std::string problem;  // the report after the file name
};

TEST(UntrustedImport, HostileAndForeignFilesAreRefusedPromptlyAndUntouched) {
    const std::string records = std::string("CREATE TABLE Records(") + kRecordsColumns + ", qrs blob)";
    const Refusal cases[] = {
        {"view over an endless query",
         std::string(
             "CREATE VIEW Patients AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
             "SELECT x AS serialno, 'n' AS name, x AS id, '' AS dob, '' AS sex, '' AS height, '' AS weight, "
             "'' AS note, '' AS createddate, '' AS createdtime FROM c; ") +
             records,
         "", "Error", " is not a Vireon database: Patients is a view, not a table"},
        {"missing column", std::string(kPatientsTable) + "; CREATE TABLE Records(" + kRecordsColumns + ")",
         "", "Error", " is not a Vireon database: Records lacks the column qrs"},
        {"extra column",
         std::string(kPatientsTable) + "; CREATE TABLE Records(" + kRecordsColumns + ", qrs blob, x)", "",
         "Error", " is not a Vireon database: Records has the unknown column x"},
        {"generated column",
         "CREATE TABLE Patients(serialno integer primary key, name char, id char, dob char, sex char, height "
         "char, "
         "weight char, note char AS (printf('%.*c', 100000000, 'x')), createddate char, createdtime char); " +
             records,
         "", "Error", " is not a Vireon database: Patients has the generated or hidden column note"},
        {"another program's file", "CREATE TABLE notes(text)", "", "Error",
         " is not a Vireon database: it has no Patients table"},
        {"empty file", "", "", "Error", " is not a Vireon database: it holds no tables"},
        {"not a database", "", std::string(8192, 'x'), "SQLite Error",
         " cannot be read: file is not a database"},
    };
    for (const Refusal& c : cases) {
        TempDataHome dir;
        const fs::path source = dir / "source.db";
        if (!c.sql.empty()) {
            ASSERT_TRUE(ExecuteSql(source, c.sql));
        } else {
            std::ofstream(source, std::ios::binary) << c.bytes;
        }
        const auto before = FileBytes(source);
        const fs::path receiving = dir / "database.db";

        CollectingReporter reporter;
        ImportResult result;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ImportDatabase(source, receiving, reporter, result)) << c.name;
        std::vector<UserRecord> listed;
        EXPECT_FALSE(LoadImportUsers(source, receiving, reporter, listed)) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;

        ASSERT_EQ(reporter.Entries().size(), 2u) << c.name;
        for (const auto& entry : reporter.Entries()) {
            EXPECT_EQ(entry.caption, c.caption) << c.name;
            EXPECT_EQ(entry.text, source.string() + c.problem) << c.name;
        }
        EXPECT_EQ(result.recordsCopied, 0);
        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(FileBytes(source), before) << c.name;
        EXPECT_FALSE(fs::exists(receiving)) << c.name << ": nothing to import, nothing created";
    }
}

// A copy of a database taken in the middle of a change: pages already written
// into the file, and the journal that would undo them lying beside it.
void CopyInTheMiddleOfAChange(const fs::path& from, const fs::path& to) {
    std::string error;
    sql::Connection c = sql::OpenConnection(from, error);
    ASSERT_TRUE(c) << error;
    // A tiny cache makes the change spill into the file before its commit.
    ASSERT_EQ(sql::Execute(c.get(),
                           "pragma cache_size=2; begin; update Records set finding='half-written', "
                           "ecg=zeroblob(length(ecg) + 8)",
                           error),
              SQLITE_OK)
        << error;
    fs::copy_file(from, to);
    fs::copy_file(from.string() + "-journal", to.string() + "-journal");
    ASSERT_EQ(sql::Execute(c.get(), "rollback", error), SQLITE_OK) << error;
}

TEST(UntrustedImport, AJournalBesideTheFileIsNeverRolledBackIntoIt) {
    TempDataHome dir;
    MakeSource(dir, dir / "original.db", {{"A", 3}});
    const fs::path source = dir / "source.db";
    const fs::path journal = source.string() + "-journal";
    CopyInTheMiddleOfAChange(dir / "original.db", source);
    const auto fileBefore = FileBytes(source);
    const auto journalBefore = FileBytes(journal);
    ASSERT_FALSE(journalBefore.empty());

    CollectingReporter reporter;
    ImportResult result;
    const fs::path receiving = dir / "database.db";
    EXPECT_FALSE(ImportDatabase(source, receiving, reporter, result));
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].caption, "Error");
    EXPECT_EQ(reporter.Entries()[0].text,
              source.string() +
                  " was left in the middle of a change (a journal lies beside it); it is not imported");
    EXPECT_EQ(FileBytes(source), fileBefore);
    EXPECT_EQ(FileBytes(journal), journalBefore);
    EXPECT_FALSE(fs::exists(receiving));
}

TEST(UntrustedImport, ADamagedFileIsRefusedBeforeAnythingIsCopied) {
    TempDataHome dir;
    const fs::path source = dir / "source.db";
    MakeSource(dir, source, {{"A", 2}, {"B", 1}});
    // Break the first page of the Records tree.
    int64_t root = 0;
    {
        std::string error;
        sql::Connection c = sql::OpenConnection(source, error);
        sql::Statement q(c.get(), "select rootpage from sqlite_master where name='Records'");
        ASSERT_EQ(q.Step(), SQLITE_ROW);
        root = q.Int(0);
    }
    ASSERT_GT(root, 1);
    {
        std::fstream f(source, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((root - 1) * 4096);
        const std::string junk(64, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        ASSERT_TRUE(f.good());
    }
    const fs::path receiving = dir / "database.db";
    MakeSource(dir, receiving, {{"OWN", 1}}, 50);
    const auto receivingBefore = FileBytes(receiving);

    CollectingReporter reporter;
    ImportResult result;
    EXPECT_FALSE(ImportDatabase(source, receiving, reporter, result));
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].caption, "Error");
    const std::string text = reporter.Entries()[0].text;
    EXPECT_EQ(text.rfind(source.string() + " is damaged: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(FileBytes(receiving), receivingBefore) << "nothing was copied";
}

TEST(UntrustedImport, TheReceivingDatabaseItselfIsRefusedWhateverItsName) {
    enum class Name { Same, OtherSpelling, Symlink, HardLink };
    for (Name name : {Name::Same, Name::OtherSpelling, Name::Symlink, Name::HardLink}) {
        TempDataHome dir;
        const fs::path receiving = dir / "database.db";
        MakeSource(dir, receiving, {{"A", 2}});
        fs::path source = receiving;
        if (name == Name::OtherSpelling) source = dir / "." / "database.db";
        if (name == Name::Symlink) fs::create_symlink(receiving, source = dir / "link.db");
        if (name == Name::HardLink) fs::create_hard_link(receiving, source = dir / "hard.db");

        CollectingReporter reporter;
        ImportResult result;
        EXPECT_FALSE(ImportDatabase(source, receiving, reporter, result)) << static_cast<int>(name);
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].caption, "Error");
        EXPECT_EQ(
            reporter.Entries()[0].text,
            source.string() +
                " is the receiving database itself; importing it would store every recording a second time");
        EXPECT_EQ(CountRows(receiving, "Records"), 2);
        EXPECT_EQ(CountRows(receiving, "Patients"), 1);
    }
}

TEST(UntrustedImport, EveryRecordingIsCopiedOrCounted) {
    TempDataHome dir;
    const fs::path source = dir / "source.db";
    MakeSource(dir, source, {{"SMALL", 2}, {"BIG", 2}});
    // BIG's serial number and its recordings' serial numbers beyond 32 bits, and
    // one of SMALL's recordings left without an owner.
    ASSERT_TRUE(
        ExecuteSql(source,
                   "update Records set patientno = 3000000005 where patientno = 2; "
                   "update Patients set serialno = 3000000005 where id = 'BIG'; "
                   "update Records set serialno = serialno + 5000000000 where patientno = 3000000005; "
                   "update Records set patientno = 77 where serialno = 1"));
    const auto sourceBefore = FileBytes(source);
    const fs::path receiving = dir / "database.db";

    std::vector<UserRecord> listed;
    CollectingReporter reporter;
    ASSERT_TRUE(LoadImportUsers(source, receiving, reporter, listed));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].importMatch, -1);
    EXPECT_FALSE(fs::exists(receiving)) << "listing the users creates no database";

    ImportResult result;
    ASSERT_TRUE(ImportDatabase(source, receiving, reporter, result));
    EXPECT_EQ(result.usersAdded, 2);
    EXPECT_EQ(result.recordsCopied, 3);
    EXPECT_EQ(result.recordsFailed, 1);
    EXPECT_EQ(result.recordsWithoutUser, 1);
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, "1 recording(s) of " + source.string() +
                                              " belong to no user of that file and were not imported");
    EXPECT_EQ(FileBytes(source), sourceBefore) << "the source is only read";

    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenExisting(receiving));
    std::optional<UserRecord> found;
    ASSERT_TRUE(db.FindUserById("BIG", found));
    ASSERT_TRUE(found);
    const UserRecord& big = *found;
    std::vector<RecordSummary> list;
    ASSERT_TRUE(db.LoadRecordSummaries(big.serialno, list));
    ASSERT_EQ(list.size(), 2u);
    for (const RecordSummary& r : list) {
        const RawColumn ecg = ReadColumn(receiving, "ecg", r.serialno);
        EXPECT_EQ(ecg.bytes.size(), 7500u * 4);
    }
}

}  // namespace
}  // namespace vireon::test
