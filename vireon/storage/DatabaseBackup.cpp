#include "vireon/storage/DatabaseBackup.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "vireon/storage/Schema.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// Pages copied per step: small enough for a smooth progress bar, large enough
// that a big database needs no more than a few hundred steps.
constexpr int kPagesPerStep = 64;
// How often a step that finds the destination locked is tried again.
constexpr int kBusyRetries = 250;

struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

// Ends the read transaction of the source however the copy ends.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db) {}
    ~ReadTransaction() {
        if (!begun_) return;
        std::string ignored;
        sql::Execute(db_, "commit", ignored);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    // Begins and reads, so the shared lock is held from now to the end.
    bool Begin(std::string& error) {
        if (sql::Execute(db_, "begin", error) != SQLITE_OK) return false;
        begun_ = true;
        return sql::Execute(db_, "select count(*) from sqlite_master", error) == SQLITE_OK;
    }

private:
    sqlite3* db_;
    bool begun_ = false;
};

}  // namespace

sql::Connection OpenDatabaseToCopy(const fs::path& file, std::string& error) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        error = "the file does not exist";
        return {};
    }
    sql::Connection db = sql::OpenConnection(file, error, sql::OpenMode::Existing);
    if (!db) return {};
    SchemaInspection schema;
    if (!InspectSchema(db.get(), schema, error)) return {};
    if (schema.kind != SchemaKind::Records) {
        error = "it is not a Vireon database: " +
                (schema.problem.empty() ? "it holds no tables" : schema.problem);
        return {};
    }
    return db;
}

bool BackupDatabase(sqlite3* source, const fs::path& target, const std::function<void(int)>& progress,
                    std::string& error) {
    ReadTransaction read(source);
    if (!read.Begin(error)) return false;
    sql::Connection destination = sql::OpenConnection(target, error, sql::OpenMode::Existing);
    if (!destination) return false;
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(destination.get(), "main", source, "main"));
    if (!backup) {
        error = sqlite3_errmsg(destination.get());
        return false;
    }
    if (progress) progress(0);
    int rc = SQLITE_OK;
    int retries = 0;
    while (true) {
        rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++retries > kBusyRetries) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE) break;
        const int total = sqlite3_backup_pagecount(backup.get());
        const int remaining = sqlite3_backup_remaining(backup.get());
        if (progress && total > 0) progress(static_cast<int>(100LL * (total - remaining) / total));
        if (rc == SQLITE_DONE) break;
    }
    const int finished = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        error = sqlite3_errmsg(destination.get());
        return false;
    }
    sqlite3* copy = destination.release();
    if (sqlite3_close(copy) != SQLITE_OK) {
        error = sqlite3_errmsg(copy);
        sqlite3_close_v2(copy);
        return false;
    }
    return true;
}

}  // namespace vireon
