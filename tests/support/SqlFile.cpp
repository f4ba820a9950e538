#include "tests/support/SqlFile.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace vireon::test {

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens the file read-write (and makes it when `create`); empty with the reason in
// `error` when that fails.
Database Open(const std::filesystem::path& file, bool create, std::string& error) {
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        error = file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return {};
    }
    // The code under test may still hold the file for a moment.
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

Database OpenOrThrow(const std::filesystem::path& file) {
    std::string error;
    Database db = Open(file, false, error);
    if (!db) throw std::runtime_error(error);
    return db;
}

Statement Prepare(sqlite3* db, const std::string& text) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(text + ": " + sqlite3_errmsg(db));
    return Statement(raw);
}

}  // namespace

::testing::AssertionResult ExecuteSql(const std::filesystem::path& file, const std::string& text) {
    std::string error;
    const Database db = Open(file, true, error);
    if (!db) return ::testing::AssertionFailure() << error;
    char* message = nullptr;
    const int rc = sqlite3_exec(db.get(), text.c_str(), nullptr, nullptr, &message);
    const std::string reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    if (rc != SQLITE_OK) return ::testing::AssertionFailure() << "SQL failed on " << file << ": " << reason;
    return ::testing::AssertionSuccess();
}

int64_t CountRows(const std::filesystem::path& file, const std::string& table) {
    const Database db = OpenOrThrow(file);
    // Table names come from the tests themselves, never from outside input.
    const Statement q = Prepare(db.get(), "select count(*) from " + table);
    if (sqlite3_step(q.get()) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db.get()));
    return sqlite3_column_int64(q.get(), 0);
}

RawColumn ReadColumn(const std::filesystem::path& file, const std::string& column, int32_t serialno) {
    const Database db = OpenOrThrow(file);
    // Column names come from the tests themselves, never from outside input.
    const Statement q = Prepare(db.get(), "select " + column + " from Records where serialno=?");
    sqlite3_bind_int(q.get(), 1, serialno);
    if (sqlite3_step(q.get()) != SQLITE_ROW) throw std::runtime_error("no row " + std::to_string(serialno));
    RawColumn out;
    out.isNull = sqlite3_column_type(q.get(), 0) == SQLITE_NULL;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(q.get(), 0));
    const int size = sqlite3_column_bytes(q.get(), 0);
    if (bytes && size > 0) out.bytes.assign(bytes, bytes + size);
    return out;
}

void WriteLock::Close::operator()(sqlite3* db) const { sqlite3_close(db); }

WriteLock::WriteLock(const std::filesystem::path& file) {
    std::string error;
    Database db = Open(file, false, error);
    if (!db || sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    db_.reset(db.release());
    locked_ = true;
}

WriteLock::~WriteLock() { Release(); }

void WriteLock::Release() {
    if (db_ && locked_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    locked_ = false;
    db_.reset();
}

}  // namespace vireon::test
