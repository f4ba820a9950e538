// The schema a new database gets, and what opening an existing file leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "StorageTestSupport.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/SqliteHandles.h"

namespace vireon::test {
namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;

// SQLite spells key words and some declared types in capitals when it reports them.
std::string Lower(std::string text) {
    // The lambda takes unsigned char so that a negative char value never reaches std::tolower,
    // where it would be undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Columns TableColumns(const std::filesystem::path& file, const std::string& table) {
    std::string error;
    sql::Connection c = sql::OpenConnection(file, error);
    sql::Statement q(c.get(), "select name, type from pragma_table_info(?) order by cid");
    q.BindText(1, table);
    Columns out;
    while (q.Step() == SQLITE_ROW) out.emplace_back(q.Text(0), Lower(q.Text(1)));
    return out;
}

// Returns the CREATE text of every schema object of the given type, sorted by object name and
// lowercased as a whole, so expectations are written in lower case.
std::vector<std::string> SchemaTexts(const std::filesystem::path& file, const std::string& type) {
    std::string error;
    sql::Connection c = sql::OpenConnection(file, error);
    sql::Statement q(c.get(), "select sql from sqlite_master where type=? order by name");
    q.BindText(1, type);
    std::vector<std::string> out;
    while (q.Step() == SQLITE_ROW) out.push_back(Lower(q.Text(0)));
    return out;
}

// OpenOrCreateDefault is expected to place database.db in the temporary data home. After Close,
// the file is inspected through separate connections.
TEST(Schema, NewDatabaseHasTheThreeTablesWithTheirColumns) {
    TempDataHome dir;
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreateDefault());
    db.Close();
    const auto file = dir / "database.db";
    ASSERT_TRUE(std::filesystem::exists(file));

    // Patients: serialno as integer, then nine char columns in this order.
    EXPECT_EQ(TableColumns(file, "Patients"), (Columns{{"serialno", "integer"},
                                                       {"name", "char"},
                                                       {"id", "char"},
                                                       {"dob", "char"},
                                                       {"sex", "char"},
                                                       {"height", "char"},
                                                       {"weight", "char"},
                                                       {"note", "char"},
                                                       {"createddate", "char"},
                                                       {"createdtime", "char"}}));
    // Records: twenty columns, the scalar fields first and the blob columns from config onward.
    EXPECT_EQ(
        TableColumns(file, "Records"),
        (Columns{{"serialno", "integer"}, {"patientno", "integer"}, {"filename", "char"}, {"date", "char"},
                 {"time", "char"},        {"length", "integer"},    {"hr", "char"},       {"st", "char"},
                 {"sdnn", "char"},        {"type", "char"},         {"finding", "char"},  {"config", "blob"},
                 {"hrv", "blob"},         {"graphic", "blob"},      {"trend", "blob"},    {"setting", "blob"},
                 {"feature", "blob"},     {"ecg", "blob"},          {"beat", "blob"},     {"qrs", "blob"}}));
    // Configs column names stay in capitals because TableColumns lowercases only the types.
    EXPECT_EQ(TableColumns(file, "Configs"), (Columns{{"VLF1", "numeric"},
                                                      {"VLF2", "numeric"},
                                                      {"LF1", "numeric"},
                                                      {"LF2", "numeric"},
                                                      {"HF1", "numeric"},
                                                      {"HF2", "numeric"},
                                                      {"Method", "numeric"},
                                                      {"Lamda", "numeric"},
                                                      {"AROrder", "numeric"},
                                                      {"RS", "numeric"}}));
    // Sorted by index name; of the three, only the patientno index on Records allows duplicates.
    EXPECT_EQ(SchemaTexts(file, "index"),
              (std::vector<std::string>{"create unique index idx_patients_serialno on patients(serialno)",
                                        "create index idx_records_patientno on records(patientno)",
                                        "create unique index idx_records_serialno on records(serialno)"}));
    // Only Patients and Records may declare an autoincrementing serialno. Every other table must
    // not contain that phrase, including Configs and the sqlite_sequence table that SQLite adds
    // for AUTOINCREMENT.
    for (const std::string& table : SchemaTexts(file, "table")) {
        const bool keyed =
            table.starts_with("create table patients") || table.starts_with("create table records");
        EXPECT_EQ(table.find("serialno integer primary key autoincrement") != std::string::npos, keyed)
            << table;
    }
    EXPECT_TRUE(reporter.Empty());
}

// A new file gets one Configs row equal to DefaultAnalysisConfig, with Method 0, Lamda 200 and
// AROrder 16 pinned as literals.
TEST(Schema, NewDatabaseGetsOneRowOfDefaultSettings) {
    TempDataHome dir;
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(dir / "new.db"));
    std::optional<AnalysisConfig> found;
    ASSERT_TRUE(db.LoadConfig(found));
    ASSERT_TRUE(found);
    const AnalysisConfig& c = *found;
    const AnalysisConfig d = DefaultAnalysisConfig();
    EXPECT_EQ(c.VLF1, d.VLF1);
    EXPECT_EQ(c.VLF2, d.VLF2);
    EXPECT_EQ(c.LF1, d.LF1);
    EXPECT_EQ(c.LF2, d.LF2);
    EXPECT_EQ(c.HF1, d.HF1);
    EXPECT_EQ(c.HF2, d.HF2);
    EXPECT_EQ(c.Method, 0);
    EXPECT_EQ(c.Lamda, 200);
    EXPECT_EQ(c.AROrder, 16);
    db.Close();
    EXPECT_EQ(CountRows(dir / "new.db", "Configs"), 1);
}

// The first block saves a user and an AROrder of 30. Opening twice more must neither reset the
// settings nor add a second Configs row.
TEST(Schema, ReopeningLeavesDataAndSettingsUntouched) {
    TempDataHome dir;
    CollectingReporter reporter;
    const auto file = dir / "db.db";
    UserRecord user = MakeUser("U1", "a@b.c");
    AnalysisConfig changed = DefaultAnalysisConfig();
    changed.AROrder = 30;
    {
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        ASSERT_TRUE(db.InsertUser(user));
        ASSERT_TRUE(db.SaveConfig(changed));
    }
    for (int i = 0; i < 2; ++i) {
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        std::vector<UserRecord> users;
        ASSERT_TRUE(db.LoadUsers(users));
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users[0].id, "U1");
        std::optional<AnalysisConfig> c;
        ASSERT_TRUE(db.LoadConfig(c));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->AROrder, 30);
    }
    EXPECT_EQ(CountRows(file, "Configs"), 1);
    EXPECT_TRUE(reporter.Empty());
}

// A zero-length file is accepted as is and gets no schema, so the first query fails with no such
// table under the get serial caption.
TEST(Schema, OpenCreatesNoTables) {
    TempDataHome dir;
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    { std::ofstream(dir / "plain.db"); }
    ASSERT_TRUE(db.OpenAsIs(dir / "plain.db"));
    std::vector<UserRecord> users;
    EXPECT_FALSE(db.LoadUsers(users));
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].caption, "SQLite Error - get serial");
    EXPECT_NE(reporter.Entries()[0].text.find("no such table"), std::string::npos);
}

// A file from an installation that never had a settings row keeps it that way:
// loading leaves the caller's values, saving changes nothing and succeeds.
// Opening never fills a table the user's file left empty; saving the settings
// puts the row back, so what the user saved is what later loads.
TEST(Schema, EmptyConfigsTableIsLeftEmptyUntilSettingsAreSaved) {
    TempDataHome dir;
    CollectingReporter reporter;
    const auto file = dir / "old.db";
    {
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
    }
    // The row is removed by a separate connection while no object has the file open.
    ASSERT_TRUE(ExecuteSql(file, "delete from Configs"));
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(file));
    std::optional<AnalysisConfig> c = DefaultAnalysisConfig();
    // An empty Configs table is not an error: LoadConfig succeeds and clears the caller's
    // optional.
    ASSERT_TRUE(db.LoadConfig(c));
    EXPECT_FALSE(c.has_value());
    db.Close();
    // Reopening with OpenOrCreate did not put the default row back.
    EXPECT_EQ(CountRows(file, "Configs"), 0);
    ASSERT_TRUE(db.OpenOrCreate(file));
    AnalysisConfig saved = DefaultAnalysisConfig();
    saved.LF1 = 0.05f;
    saved.Method = 2;
    saved.Lamda = 321;
    // Saving with no row present inserts one. The values loaded back match what was saved, with RS
    // taken from the defaults it started from.
    EXPECT_TRUE(db.SaveConfig(saved));
    ASSERT_TRUE(db.LoadConfig(c));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->LF1, saved.LF1);
    EXPECT_EQ(c->Method, 2);
    EXPECT_EQ(c->Lamda, 321);
    EXPECT_EQ(c->RS, DefaultAnalysisConfig().RS);
    // A second save updates that row.
    saved.AROrder = 20;
    EXPECT_TRUE(db.SaveConfig(saved));
    db.Close();
    // The second save updated the row rather than adding one, so the count stays at one.
    EXPECT_EQ(CountRows(file, "Configs"), 1);
    EXPECT_TRUE(reporter.Empty());
}

// A valid SQLite file without a Patients table is refused by both the creating path and the
// existing-file path. Each gives one message naming the file, and the file's bytes stay the same.
TEST(Schema, AnotherProgramsFileIsRefusedAndNeverGivenOurTables) {
    TempDataHome dir;
    const auto file = dir / "notes.db";
    ASSERT_TRUE(ExecuteSql(file, "create table notes(text); insert into notes values('mine')"));
    const auto before = FileBytes(file);
    for (bool create : {true, false}) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        EXPECT_FALSE(create ? db.OpenOrCreate(file) : db.OpenExisting(file));
        EXPECT_FALSE(db.IsOpen());
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].caption, "SQLite Error");
        EXPECT_EQ(reporter.Entries()[0].text,
                  file.string() + " is not a Vireon database: it has no Patients table");
    }
    EXPECT_EQ(FileBytes(file), before);
}

TEST(Schema, OpeningAnExistingDatabaseNeverCreatesOne) {
    TempDataHome dir;
    const auto missing = dir / "missing.db";
    const auto empty = dir / "empty.db";
    { std::ofstream{empty}; }
    // plain selects OpenAsIs instead of OpenExisting; text is the whole report expected. There is
    // no plain case for the empty file, because OpenAsIs accepts a zero-length file, as
    // OpenCreatesNoTables shows.
    struct Case {
        std::filesystem::path file;
        bool plain;
        std::string text;
    } cases[] = {
        {missing, false, "the database file " + missing.string() + " does not exist"},
        {missing, true, "the database file " + missing.string() + " does not exist"},
        {empty, false, empty.string() + " is not a Vireon database: it holds no tables"},
    };
    for (const Case& c : cases) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        EXPECT_FALSE(c.plain ? db.OpenAsIs(c.file) : db.OpenExisting(c.file)) << c.text;
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].text, c.text);
    }
    // Neither path created the missing file or wrote to the empty one.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    // A file that is empty becomes a new database for the commands that create one.
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    // OpenOrCreate turns the zero-length file into a full database with its settings row, after
    // which OpenExisting accepts it.
    ASSERT_TRUE(db.OpenOrCreate(empty));
    db.Close();
    EXPECT_EQ(CountRows(empty, "Configs"), 1);
    ASSERT_TRUE(db.OpenExisting(empty));
    EXPECT_TRUE(reporter.Empty());
}

}  // namespace
}  // namespace vireon::test
