/*
 * Opens an outside database file read only and refuses it unless the connection is restricted, the
 * schema is our record schema and SQLite's quick check answers ok; only then may the readers run.
 * Refuse drops the connection, so after a failed Open every reader stops at ReadFailed. LoadUsers
 * gives users with their stored keys, RecordKeys lists one user's recordings by key, and
 * LoadRecord returns one recording's summary and raw blobs for copying.
 */
#include "vireon/storage/ImportSource.h"
#include "vireon/common/MessageCaptions.h"

#include <algorithm>
#include <system_error>

#include <sqlite3.h>

#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/Schema.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// Longest text or blob read from an import source. A five-minute recording's ECG
// takes 300 kB; anything near this is not a recording of ours and is refused
// instead of filling the memory.
constexpr int kMaxValueBytes = 64 * 1024 * 1024;

}  // namespace

// Closes the connection before recording the reason, so nothing more can be read from a refused
// file.
bool ImportSource::Refuse(const char* caption, const std::string& text) {
    db_.reset();
    errorCaption_ = caption;
    error_ = text;
    return false;
}

// Keeps the connection and takes the reason from SQLite's last error; the caption marks a read
// failure rather than a refusal.
bool ImportSource::ReadFailed() {
    errorCaption_ = kCaptionSqliteError;
    error_ = file_.string() + " cannot be read: " + (db_ ? sqlite3_errmsg(db_.get()) : "it is not open");
    return false;
}

bool ImportSource::Open(const fs::path& file) {
    file_ = file;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return Refuse(kCaptionSqliteError, "the database file " + file.string() + " does not exist");
    std::string error;
    db_ = sql::OpenConnection(file, error, sql::OpenMode::ReadOnly);
    if (!db_) return Refuse(kCaptionSqliteError, file.string() + " cannot be opened: " + error);
    sqlite3* db = db_.get();
    // These settings are applied before the first statement touches the file, so even the schema
    // inspection runs with defensive mode on, no trust in schema functions, and no triggers or
    // views.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // SQLITE_LIMIT_LENGTH caps any string or blob at kMaxValueBytes; a longer value fails its
    // statement instead of being loaded.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);

    // The first read takes the file's shared lock: here a journal left beside the
    // file shows, which a read-only connection does not roll back.
    if (sql::Execute(db, "select count(*) from sqlite_master", error) != SQLITE_OK) {
        if (sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK)
            return Refuse(kCaptionError,
                          file.string() +
                              " was left in the middle of a change (a journal lies beside it); it is not "
                              "imported");
        return Refuse(kCaptionSqliteError, file.string() + " cannot be read: " + error);
    }
    SchemaInspection schema;
    if (!InspectSchema(db, schema, error))
        return Refuse(kCaptionSqliteError, file.string() + " cannot be read: " + error);
    if (schema.kind != SchemaKind::Records)
        return Refuse(kCaptionError, file.string() + " is not a Vireon database: " +
                                         (schema.problem.empty() ? "it holds no tables" : schema.problem));

    // quick_check answers with one row "ok", or with rows describing what it found; only the first
    // row is read, and it becomes the one-line reason once its newlines are turned into spaces.
    sql::Statement check(db, "PRAGMA quick_check");
    if (!check.ok())
        return Refuse(kCaptionSqliteError, file.string() + " cannot be checked: " + sqlite3_errmsg(db));
    const int rc = check.Step();
    if (rc != SQLITE_ROW) return Refuse(kCaptionError, file.string() + " is damaged: " + sqlite3_errmsg(db));
    if (std::string found = check.Text(0); found != "ok") {
        std::replace(found.begin(), found.end(), '\n', ' ');
        return Refuse(kCaptionError, file.string() + " is damaged: " + found);
    }
    return true;
}

// keys[i] is the stored serial number of users[i]; both vectors grow and are reversed together, so
// the pairing holds, and user.serialno is never set.
bool ImportSource::LoadUsers(std::vector<UserRecord>& users, std::vector<int64_t>& keys) {
    users.clear();
    keys.clear();
    if (!db_) return ReadFailed();
    sql::Statement query(
        db_.get(),
        "select serialno, name, id, dob, sex, height, weight, note, createddate, createdtime "
        "from Patients order by id");
    if (!query.ok()) return ReadFailed();
    int rc = SQLITE_OK;
    while ((rc = query.Step()) == SQLITE_ROW) {
        UserRecord user;
        user.name = query.Text(1);
        user.id = query.Text(2);
        user.dob = query.Text(3);
        user.sex = query.Text(4);
        user.height = query.Text(5);
        user.weight = query.Text(6);
        user.note = query.Text(7);
        user.createddate = query.Text(8);
        user.createdtime = query.Text(9);
        users.push_back(std::move(user));
        keys.push_back(query.Int(0));
    }
    // A step that ends in an error rather than SQLITE_DONE fails the call, and the vectors keep
    // the rows read so far.
    if (rc != SQLITE_DONE) return ReadFailed();
    // The list order of the receiving program: descending ID.
    std::reverse(users.begin(), users.end());
    std::reverse(keys.begin(), keys.end());
    return true;
}

bool ImportSource::CountRecords(int64_t& all, int64_t& withoutUser) {
    all = withoutUser = 0;
    if (!db_) return ReadFailed();
    // Each record adds 1 to the sum when no user has its patientno: for 5 records of which 2 name
    // a missing user, all is 5 and withoutUser is 2. coalesce turns the NULL that sum gives on an
    // empty table into 0.
    sql::Statement query(db_.get(),
                         "select count(*), coalesce(sum(not exists (select 1 from Patients p "
                         "where p.serialno = r.patientno)), 0) from Records r");
    if (!query.ok() || query.Step() != SQLITE_ROW) return ReadFailed();
    all = query.Int(0);
    withoutUser = query.Int(1);
    return true;
}

bool ImportSource::RecordKeys(int64_t user, std::vector<int64_t>& keys) {
    keys.clear();
    if (!db_) return ReadFailed();
    sql::Statement query(db_.get(), "select serialno from Records where patientno=? order by serialno");
    if (!query.ok()) return ReadFailed();
    query.BindInt(1, user);
    int rc = SQLITE_OK;
    while ((rc = query.Step()) == SQLITE_ROW) keys.push_back(query.Int(0));
    // ReadFailed returns false, so an error in the loop fails the call while the keys read so far
    // stay in place.
    return rc == SQLITE_DONE || ReadFailed();
}

bool ImportSource::LoadRecord(int64_t key, RecordSummary& summary, RecordBlobSet& blobs) {
    if (!db_) return ReadFailed();
    sql::Statement query(
        db_.get(),
        "select filename, date, time, length, hr, st, sdnn, type, finding, config, hrv, graphic, "
        "trend, setting, feature, ecg, beat, qrs from Records where serialno=?");
    if (!query.ok()) return ReadFailed();
    query.BindInt(1, key);
    if (query.Step() != SQLITE_ROW) return ReadFailed();
    summary.filename = query.Text(0);
    summary.date = query.Text(1);
    summary.time = query.Text(2);
    summary.length = static_cast<int32_t>(query.Int(3));
    summary.hr = query.Text(4);
    summary.st = query.Text(5);
    summary.sdnn = query.Text(6);
    summary.type = query.Text(7);
    summary.finding = query.Text(8);
    // The blob columns start at 9 (config) and follow the query's order; the NULL flag is kept
    // beside the copied bytes, so a NULL column can be told from an empty blob.
    for (size_t i = 0; i < RecordBlobSet::ColumnCount; ++i) {
        const int column = 9 + static_cast<int>(i);
        blobs.isNull[i] = query.IsNull(column);
        blobs.blobs[i] = query.BlobCopy(column);
    }
    return true;
}

}  // namespace vireon
