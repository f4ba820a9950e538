#include "vireon/storage/Schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/storage/SqliteHandles.h"

namespace vireon {

namespace {

constexpr const char* kCreatePatients =
    "CREATE TABLE Patients(serialno integer primary key autoincrement, name char, id char, dob char, "
    "sex char, height char, weight char, note char, createddate char, createdtime char)";
constexpr const char* kCreatePatientsIndex =
    "CREATE unique index idx_Patients_serialno ON Patients(serialno)";
constexpr const char* kCreateRecords =
    "CREATE TABLE Records(serialno integer primary key autoincrement, patientno integer, filename char, "
    "date char, time char, length integer, hr char, st char, sdnn char, type char, finding char, "
    "config blob, hrv blob, graphic blob, trend blob, setting blob, feature blob, ecg blob, beat blob, "
    "qrs blob)";
constexpr const char* kCreateRecordsIndex = "CREATE unique index idx_Records_serialno ON Records(serialno)";
constexpr const char* kCreateRecordsPatientIndex = "CREATE index idx_Records_patientno ON Records(patientno)";
constexpr const char* kCreateConfigs =
    "CREATE TABLE Configs(VLF1 numeric, VLF2 numeric, LF1 numeric, LF2 numeric, HF1 numeric, HF2 numeric, "
    "Method numeric, Lamda numeric, AROrder numeric, RS numeric)";

constexpr std::array<std::string_view, 10> kPatientsColumns = {
    "serialno", "name", "id", "dob", "sex", "height", "weight", "note", "createddate", "createdtime"};
constexpr std::array<std::string_view, 20> kRecordsColumns = {
    "serialno", "patientno", "filename", "date",    "time",  "length",  "hr",      "st",  "sdnn", "type",
    "finding",  "config",    "hrv",      "graphic", "trend", "setting", "feature", "ecg", "beat", "qrs"};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The table's own row in the schema must be a plain table whose columns are
// exactly the expected ones, in order, none of them hidden or generated. Sets
// `problem` to what is wrong (empty when the table is as expected); false when the
// schema cannot be read.
bool CheckTable(sqlite3* db, const char* table, std::span<const std::string_view> columns,
                std::string& problem) {
    problem.clear();
    const std::string name(table);
    sql::Statement kind(db, "select type, sql from sqlite_master where name = ? collate nocase");
    if (!kind.ok()) return false;
    kind.BindText(1, name);
    int rc = kind.Step();
    if (rc == SQLITE_DONE) {
        problem = "it has no " + name + " table";
        return true;
    }
    if (rc != SQLITE_ROW) return false;
    std::string text = kind.Text(1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (kind.Text(0) != "table") {
        problem = name + " is a " + kind.Text(0) + ", not a table";
        return true;
    }
    if (text.rfind("create virtual", 0) == 0) {
        problem = name + " is a virtual table";
        return true;
    }

    sql::Statement info(db, "select name, hidden from pragma_table_xinfo(?) order by cid");
    if (!info.ok()) return false;
    info.BindText(1, name);
    size_t index = 0;
    while ((rc = info.Step()) == SQLITE_ROW) {
        const std::string column = info.Text(0);
        if (info.Int(1) != 0)
            problem = name + " has the generated or hidden column " + column;
        else if (index >= columns.size())
            problem = name + " has the unknown column " + column;
        else if (!SameNameIgnoringCase(column, columns[index]))
            problem =
                name + " has the column " + column + " where " + std::string(columns[index]) + " belongs";
        if (!problem.empty()) return true;
        ++index;
    }
    if (rc != SQLITE_DONE) return false;
    if (index < columns.size()) problem = name + " lacks the column " + std::string(columns[index]);
    return true;
}

void InsertDefaultConfig(sqlite3* db) {
    const AnalysisConfig c = DefaultAnalysisConfig();
    sql::Statement insert(db, "insert into Configs values(?,?,?,?,?,?,?,?,?,?);");
    if (!insert.ok()) return;
    insert.BindDouble(1, c.VLF1);
    insert.BindDouble(2, c.VLF2);
    insert.BindDouble(3, c.LF1);
    insert.BindDouble(4, c.LF2);
    insert.BindDouble(5, c.HF1);
    insert.BindDouble(6, c.HF2);
    insert.BindDouble(7, c.Method);
    insert.BindDouble(8, c.Lamda);
    insert.BindDouble(9, c.AROrder);
    insert.BindDouble(10, c.RS);
    insert.Step();
}

}  // namespace

void CreateSchema(sqlite3* db) {
    std::string ignored;
    // One transaction, so a new file never keeps a Configs table without its row.
    const bool inTransaction = sql::Execute(db, "begin transaction", ignored) == SQLITE_OK;
    for (const char* text : {kCreatePatients, kCreatePatientsIndex, kCreateRecords, kCreateRecordsIndex,
                             kCreateRecordsPatientIndex})
        sql::Execute(db, text, ignored);
    if (sql::Execute(db, kCreateConfigs, ignored) == SQLITE_OK) InsertDefaultConfig(db);
    if (inTransaction && sql::Execute(db, "commit transaction", ignored) != SQLITE_OK)
        sql::Execute(db, "rollback transaction", ignored);
}

bool InspectSchema(sqlite3* db, SchemaInspection& result, std::string& error) {
    result = {};
    sql::Statement count(db, "select count(*) from sqlite_master");
    if (!count.ok() || count.Step() != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (count.Int(0) == 0) return true;
    const struct {
        const char* name;
        std::span<const std::string_view> columns;
    } tables[] = {{"Patients", kPatientsColumns}, {"Records", kRecordsColumns}};
    for (const auto& table : tables) {
        std::string problem;
        if (!CheckTable(db, table.name, table.columns, problem)) {
            error = sqlite3_errmsg(db);
            return false;
        }
        if (!problem.empty()) {
            result.kind = SchemaKind::Foreign;
            result.problem = std::move(problem);
            return true;
        }
    }
    result.kind = SchemaKind::Records;
    sql::Statement others(
        db,
        "select count(*) from sqlite_master where name collate nocase in "
        "('Configs', 'idx_Patients_serialno', 'idx_Records_serialno', 'idx_Records_patientno')");
    if (!others.ok() || others.Step() != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    result.complete = others.Int(0) == 4;
    return true;
}

}  // namespace vireon
