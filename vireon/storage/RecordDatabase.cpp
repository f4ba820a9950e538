// CRecordDatabase: opening and closing, statement helpers, users, serial numbers
// and the analysis settings.
#include "vireon/storage/RecordDatabase.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include <sqlite3.h>

#include "vireon/common/DataDirectory.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordBlobs.h"
#include "vireon/storage/Schema.h"

namespace vireon {

namespace fs = std::filesystem;

// An empty path means the data directory could not be made; callers treat that as a failure.
fs::path DefaultDatabasePath() {
    const fs::path dir = EnsureDataDirectory();
    return dir.empty() ? fs::path() : dir / "database.db";
}

CRecordDatabase::CRecordDatabase(Reporter& reporter) : reporter_(reporter) {}

CRecordDatabase::~CRecordDatabase() { Close(); }

// Fails without opening anything when the data directory cannot be made, and names the folder it
// tried.
bool CRecordDatabase::OpenOrCreateDefault() {
    const fs::path file = DefaultDatabasePath();
    if (file.empty())
        return Fail(kCaptionSqliteError,
                    "unable to create the data directory " + DataDirectoryPath().string());
    return OpenFile(file, OpenKind::Create);
}

bool CRecordDatabase::OpenOrCreate(const fs::path& file) { return OpenFile(file, OpenKind::Create); }

bool CRecordDatabase::OpenExisting(const fs::path& file) { return OpenFile(file, OpenKind::Existing); }

bool CRecordDatabase::OpenAsIs(const fs::path& file) { return OpenFile(file, OpenKind::AsIs); }

// Close runs first, so any failure below leaves the object closed. The new connection stays local
// and becomes db_ only when every check has passed.
bool CRecordDatabase::OpenFile(const fs::path& file, OpenKind kind) {
    Close();
    std::error_code ec;
    // For the kinds that must not create a file, a missing file is reported by name before SQLite
    // tries to open it.
    if (kind != OpenKind::Create && !fs::exists(file, ec))
        return Fail(kCaptionSqliteError, "the database file " + file.string() + " does not exist");
    std::string error;
    sql::Connection db = sql::OpenConnection(
        file, error, kind == OpenKind::Create ? sql::OpenMode::Create : sql::OpenMode::Existing);
    if (!db) return Fail(kCaptionSqliteError, error);
    // SQLite reads the file only at the first statement; a file that is not a
    // database must fail here, not later as an empty one.
    if (sql::Execute(db.get(), "select count(*) from sqlite_master", error) != SQLITE_OK)
        return Fail(kCaptionSqliteError, error);
    // AsIs skips the schema inspection, so any file that SQLite can read opens.
    if (kind != OpenKind::AsIs) {
        SchemaInspection schema;
        if (!InspectSchema(db.get(), schema, error)) return Fail(kCaptionSqliteError, error);
        // Another program's file is never used, nor given tables of ours.
        if (schema.kind == SchemaKind::Foreign)
            return Fail(kCaptionSqliteError, file.string() + " is not a Vireon database: " + schema.problem);
        if (schema.kind == SchemaKind::Empty && kind == OpenKind::Existing)
            return Fail(kCaptionSqliteError, file.string() + " is not a Vireon database: it holds no tables");
        // Tables are created only by a Create open whose schema is incomplete, which includes an
        // Empty file.
        if (kind == OpenKind::Create && !schema.complete) CreateSchema(db.get());
    }
    db_ = std::move(db);
    file_ = file;
    return true;
}

// Clearing pendingDeletes_ here means files queued by an uncommitted batch are never deleted after
// the connection goes.
void CRecordDatabase::Close() {
    pendingDeletes_.clear();
    db_.reset();
    file_.clear();
}

// VACUUM rebuilds the whole file; it fails, with a report, while a transaction is open on the
// connection.
bool CRecordDatabase::Compact() {
    if (!db_) return Fail(kCaptionSqliteError, "the database is not open");
    return Run(kCaptionSqliteError, "VACUUM;");
}

// A set workDirectory_ wins. Otherwise the data directory is used, and its path is returned even
// when the directory could not be created.
fs::path CRecordDatabase::WorkDirectory() const {
    if (!workDirectory_.empty()) return workDirectory_;
    const fs::path dir = EnsureDataDirectory();
    return dir.empty() ? DataDirectoryPath() : dir;
}

// Takes SQLite's message for the connection's last error, or a fixed text when no connection is
// open.
bool CRecordDatabase::Fail(const char* caption) {
    return Fail(caption, db_ ? sqlite3_errmsg(db_.get()) : "the database is not open");
}

// Every failure is remembered in lastFailure_ and shown as a warning; returning false lets callers
// write return Fail(...).
bool CRecordDatabase::Fail(const char* caption, const std::string& text) {
    lastFailure_ = text;
    reporter_.Report(caption, text, ReportIcon::Warning);
    return false;
}

// Runs statement text that returns no rows; any error is reported under the given caption.
bool CRecordDatabase::Run(const char* caption, const char* text) {
    if (!db_) return Fail(caption);
    std::string error;
    if (sql::Execute(db_.get(), text, error) != SQLITE_OK) return Fail(caption, error);
    return true;
}

// Returns true with hasRow false for an empty result or SQLITE_OK. Returns false for a statement
// that failed to prepare or for a step error, so callers can bind only when ok() and leave the
// report to this method.
bool CRecordDatabase::StepFirst(sql::Statement& query, const char* caption, bool& hasRow) {
    hasRow = false;
    if (!query.ok()) return Fail(caption);
    const int rc = query.Step();
    if (rc == SQLITE_ROW) {
        hasRow = true;
        return true;
    }
    if (rc == SQLITE_DONE || rc == SQLITE_OK) return true;
    return Fail(caption);
}

bool CRecordDatabase::StepNext(sql::Statement& query, const char* caption, bool& hasRow) {
    const int rc = query.Step();
    hasRow = rc == SQLITE_ROW;
    // A query that breaks off after some rows is a failure, not a short list.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    return Fail(caption);
}

// ---- Users ----

namespace {

// Columns of "select * from Patients", in table order.
void ReadUserRow(const sql::Statement& q, UserRecord& user) {
    user.serialno = static_cast<int32_t>(q.Int(0));
    user.name = q.Text(1);
    user.id = q.Text(2);
    user.dob = q.Text(3);
    user.sex = q.Text(4);
    user.height = q.Text(5);
    user.weight = q.Text(6);
    user.note = q.Text(7);
    user.createddate = q.Text(8);
    user.createdtime = q.Text(9);
}

// A stored number as a float; one beyond the float range becomes infinite, as the
// conversion of the hardware would give, instead of an undefined conversion.
float StoredFloat(double value) {
    // For example, a stored 1e39 exceeds float's maximum of about 3.4e38 and becomes +infinity,
    // while 1.5 passes through exactly.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

// The insert and the serial lookup share one transaction: if NewSerial or the commit fails, the
// destructor rolls the row back and user.serialno keeps its old value.
bool CRecordDatabase::InsertUser(UserRecord& user) {
    if (!db_) return Fail(kCaptionInsert);
    DatabaseTransaction transaction(*this, kCaptionInsert);
    if (!transaction.Begun()) return false;
    sql::Statement insert(db_.get(), "insert into Patients values(?,?,?,?,?,?,?,?,?,?);");
    if (!insert.ok()) return Fail(kCaptionInsert);
    // Parameter 1, the serial number, is left unbound, so it goes in as NULL and the serial number
    // comes from the row id that NewSerial reads.
    insert.BindText(2, user.name);
    insert.BindText(3, user.id);
    insert.BindText(4, user.dob);
    insert.BindText(5, user.sex);
    insert.BindText(6, user.height);
    insert.BindText(7, user.weight);
    insert.BindText(8, user.note);
    insert.BindText(9, user.createddate);
    insert.BindText(10, user.createdtime);
    if (insert.Step() != SQLITE_DONE) return Fail(kCaptionInsert);
    int32_t serial = 0;
    // NewSerial must run right after the insert, before any other statement changes the last row
    // id and change count it reads.
    if (!NewSerial(kCaptionInsert, serial) || !transaction.Commit()) return false;
    user.serialno = serial;
    return true;
}

bool CRecordDatabase::UpdateUser(const UserRecord& user) {
    if (!db_) return Fail(kCaptionUpdate);
    DatabaseTransaction transaction(*this, kCaptionUpdate);
    if (!transaction.Begun()) return false;
    sql::Statement update(db_.get(),
                          "UPDATE Patients set name=?, id=?, dob=?, sex=?, height=?,\n"
                          "weight=?, note=? where serialno=?");
    if (!update.ok()) return Fail(kCaptionUpdate);
    update.BindText(1, user.name);
    update.BindText(2, user.id);
    update.BindText(3, user.dob);
    update.BindText(4, user.sex);
    update.BindText(5, user.height);
    update.BindText(6, user.weight);
    update.BindText(7, user.note);
    // Only the fields from name to note change; serialno picks the row, and the created date and
    // time are never rewritten.
    update.BindInt(8, user.serialno);
    if (update.Step() != SQLITE_DONE) return Fail(kCaptionUpdate);
    return transaction.Commit();
}

bool CRecordDatabase::DeleteUser(const UserRecord& user) {
    if (!db_) return Fail(kCaptionDelete);
    DatabaseTransaction transaction(*this, kCaptionDelete);
    if (!transaction.Begun()) return false;
    // The user row and all of its recordings are deleted in one transaction, so a failure deletes
    // neither.
    for (const char* text :
         {"DELETE from Patients where serialno=?", "DELETE from Records where patientno=?"}) {
        sql::Statement remove(db_.get(), text);
        if (!remove.ok()) return Fail(kCaptionDelete);
        remove.BindInt(1, user.serialno);
        if (remove.Step() != SQLITE_DONE) return Fail(kCaptionDelete);
    }
    return transaction.Commit();
}

// Reads with StepFirst and then StepNext, so an error partway fails the call instead of returning
// a short list; reversing the ascending id order gives descending ids.
bool CRecordDatabase::LoadUsers(std::vector<UserRecord>& users) {
    users.clear();
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), "select * from Patients order by id");
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    while (row) {
        UserRecord user;
        ReadUserRow(query, user);
        user.flag = 0;
        users.push_back(std::move(user));
        if (!StepNext(query, kCaptionGetSerial, row)) return false;
    }
    // Each row goes to the front of the list: the list ends in reverse query order.
    std::reverse(users.begin(), users.end());
    return true;
}

bool CRecordDatabase::LoadUser(int32_t serialno, std::optional<UserRecord>& user) {
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), "select * from Patients where serialno=?");
    // When preparing fails, binding is skipped and StepFirst reports the error.
    if (query.ok()) query.BindInt(1, serialno);
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    // An unknown serial number is not a failure: user is emptied and the call succeeds.
    if (row)
        ReadUserRow(query, user.emplace());
    else
        user.reset();
    return true;
}

bool CRecordDatabase::UserIdExists(const std::string& id, bool& exists) {
    exists = false;
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), "select * from Patients where id=?");
    if (query.ok()) query.BindText(1, id);
    // exists is StepFirst's hasRow: it is true when any row has this id, duplicates included.
    return StepFirst(query, kCaptionGetSerial, exists);
}

bool CRecordDatabase::FindUserById(const std::string& id, std::optional<UserRecord>& user) {
    std::vector<UserRecord> users;
    if (!LoadUsers(users)) return false;
    // Matching is an exact string comparison over the full descending list, and the first hit
    // wins.
    const auto match =
        std::find_if(users.begin(), users.end(), [&id](const UserRecord& u) { return u.id == id; });
    if (match != users.end())
        user = std::move(*match);
    else
        user.reset();
    return true;
}

// ---- Serial numbers and settings ----

bool CRecordDatabase::NewSerial(const char* caption, int32_t& serial) {
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_.get());
    // Exactly one changed row and a positive row id are required. For example, row id 2147483648
    // is one past INT32_MAX, so it is refused rather than wrapped.
    if (sqlite3_changes(db_.get()) != 1 || rowid <= 0)
        return Fail(caption, "the new row of " + file_.string() + " got no serial number");
    if (rowid > std::numeric_limits<int32_t>::max())
        return Fail(caption, "the new row of " + file_.string() + " got the serial number " +
                                 std::to_string(rowid) + ", beyond the largest serial number " +
                                 std::to_string(std::numeric_limits<int32_t>::max()));
    serial = static_cast<int32_t>(rowid);
    return true;
}

// Scans sqlite_sequence row by row and keeps the count column of the row whose name equals table.
// A result of 0 means there is no such row, no connection, or a read error.
int32_t CRecordDatabase::LastSerial(std::string_view table) {
    if (!db_) {
        Fail(kCaptionGetSerial);
        return 0;
    }
    sql::Statement query(db_.get(), "select * from sqlite_sequence");
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return 0;
    int32_t serial = 0;
    while (row) {
        if (query.Text(0) == table) serial = static_cast<int32_t>(query.Int(1));
        if (!StepNext(query, kCaptionGetSerial, row)) return 0;
    }
    return serial;
}

// A stored row that breaks CheckAnalysisConfig fails the call and leaves config as it was; no
// stored row at all gives an empty config and success.
bool CRecordDatabase::LoadConfig(std::optional<AnalysisConfig>& config) {
    std::optional<AnalysisConfig> stored;
    if (!LoadStoredConfig(stored)) return false;
    if (stored) {
        if (const auto problem = CheckAnalysisConfig(*stored))
            return Fail(kCaptionError,
                        "The analysis settings stored in " + file_.string() +
                            " break the settings rules and were not used: " + problem->message);
    }
    config = stored;
    return true;
}

bool CRecordDatabase::LoadStoredConfig(std::optional<AnalysisConfig>& result) {
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), "select * from Configs");
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    if (!row) {
        result.reset();
        return true;
    }
    // Starting from the defaults keeps RS, which this read does not take from the row.
    AnalysisConfig config = DefaultAnalysisConfig();
    // Columns are read by position: VLF1 to HF2 in columns 0..5, then Method, Lamda and AROrder in
    // 6..8, read as floats and truncated toward zero.
    const auto value = [&query](int column) { return StoredFloat(query.Double(column)); };
    config.VLF1 = value(0);
    config.VLF2 = value(1);
    config.LF1 = value(2);
    config.LF2 = value(3);
    config.HF1 = value(4);
    config.HF2 = value(5);
    config.Method = blob::TruncateToInt(value(6));
    config.Lamda = blob::TruncateToInt(value(7));
    config.AROrder = blob::TruncateToInt(value(8));
    result = config;
    return true;
}

bool CRecordDatabase::SaveConfig(const AnalysisConfig& config) {
    if (!db_) return Fail(kCaptionUpdate);
    DatabaseTransaction transaction(*this, kCaptionUpdate);
    if (!transaction.Begun()) return false;
    // The update has no where clause, so every row of Configs takes the new values.
    sql::Statement update(db_.get(),
                          "UPDATE Configs set lf1=?, lf2=?, hf1=?, hf2=?, vlf1=?,\n"
                          "vlf2=?, method=?, lamda=?, arorder=?");
    if (!update.ok()) return Fail(kCaptionUpdate);
    update.BindDouble(1, config.LF1);
    update.BindDouble(2, config.LF2);
    update.BindDouble(3, config.HF1);
    update.BindDouble(4, config.HF2);
    update.BindDouble(5, config.VLF1);
    update.BindDouble(6, config.VLF2);
    update.BindDouble(7, config.Method);
    update.BindDouble(8, config.Lamda);
    update.BindDouble(9, config.AROrder);
    if (update.Step() != SQLITE_DONE) return Fail(kCaptionUpdate);
    // sqlite3_changes counts the rows the update touched; zero means Configs was empty.
    if (sqlite3_changes(db_.get()) == 0) {
        // A file whose settings row was lost: saving puts the row back rather than
        // reporting success for settings that went nowhere. RS keeps its default.
        sql::Statement insert(
            db_.get(),
            "INSERT INTO Configs(VLF1, VLF2, LF1, LF2, HF1, HF2, Method, Lamda, AROrder, RS)\n"
            "VALUES(?,?,?,?,?,?,?,?,?,?)");
        if (!insert.ok()) return Fail(kCaptionUpdate);
        // Values are bound in the insert's column order, which differs from the update's LF-first
        // order.
        const double values[] = {config.VLF1,
                                 config.VLF2,
                                 config.LF1,
                                 config.LF2,
                                 config.HF1,
                                 config.HF2,
                                 static_cast<double>(config.Method),
                                 static_cast<double>(config.Lamda),
                                 static_cast<double>(config.AROrder),
                                 static_cast<double>(DefaultAnalysisConfig().RS)};
        for (int i = 0; i < 10; ++i) insert.BindDouble(i + 1, values[i]);
        if (insert.Step() != SQLITE_DONE) return Fail(kCaptionUpdate);
    }
    // One commit covers both the update and the fallback insert, so a failure leaves Configs as it
    // was.
    return transaction.Commit();
}

}  // namespace vireon
