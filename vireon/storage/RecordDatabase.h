#pragma once
// CRecordDatabase: the only code that talks to SQLite. One short-lived instance per
// user action: open, a few operations, close. Operations return a success flag;
// a failed statement is reported through the Reporter with its caption and
// SQLite's own message, and kept as the last failure. A lookup fills a
// std::optional that is empty when there is no such row: "not found" is a
// success, a database failure is a false return that leaves the optional as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireon/common/MessageCaptions.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/SqliteHandles.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

// database.db in the data directory (created when missing); empty when the data
// directory cannot be created.
std::filesystem::path DefaultDatabasePath();

class CRecordDatabase {
public:
    explicit CRecordDatabase(Reporter& reporter);
    ~CRecordDatabase();
    CRecordDatabase(const CRecordDatabase&) = delete;
    CRecordDatabase& operator=(const CRecordDatabase&) = delete;

    // Opens database.db of the data directory, creating the file and the schema
    // when missing. A file that holds other tables than a record database's is
    // refused and left untouched.
    bool OpenOrCreateDefault();
    // The same for another file standing in for the default database (--db).
    bool OpenOrCreate(const std::filesystem::path& file);
    // Opens an existing record database for commands that must not create one: a
    // missing file, or one without the record tables, is refused.
    bool OpenExisting(const std::filesystem::path& file);
    // Opens an existing file as it is, without looking at or creating its schema
    // (copies this program made itself).
    bool OpenAsIs(const std::filesystem::path& file);
    void Close();
    bool IsOpen() const { return static_cast<bool>(db_); }
    // VACUUM, so deleted rows leave no trace in the file.
    bool Compact();
    const std::string& LastFailure() const { return lastFailure_; }

    // Folder of the working files LoadRecord writes; default: the data directory.
    void SetWorkDirectory(const std::filesystem::path& dir) { workDirectory_ = dir; }
    std::filesystem::path WorkDirectory() const;

    // Users.
    bool InsertUser(UserRecord& user);  // sets user.serialno
    bool UpdateUser(const UserRecord& user);
    bool DeleteUser(const UserRecord& user);         // with the user's records
    bool LoadUsers(std::vector<UserRecord>& users);  // descending ID order
    bool LoadUser(int32_t serialno, std::optional<UserRecord>& user);
    // Whether a user has exactly this ID.
    bool UserIdExists(const std::string& id, bool& exists);
    // The first user with this ID, in the order of LoadUsers.
    bool FindUserById(const std::string& id, std::optional<UserRecord>& user);

    // Records.
    // Stores the entry, reading its four derived files; sets entry.serialno. The
    // files are deleted once the row is committed: at once outside a transaction,
    // at the commit of InsertRecords (or of a RecordBatch) inside one. A failure
    // leaves them in place.
    bool InsertRecord(RecordEntry& entry);
    // One transaction; a failure rolls back the whole batch and deletes no file.
    bool InsertRecords(std::span<RecordEntry> entries);
    bool InsertRecordRaw(const RecordSummary& summary, const RecordBlobSet& blobs);
    // The stored fields of the row with this serial number, with the working files
    // "%d.ecg", "%d.rri", "%d.trd", "%d.psd" written and named in the entry.
    bool LoadRecord(int32_t serialno, std::optional<RecordEntry>& entry);
    // As LoadRecord, without writing files.
    bool LoadRecordFields(int32_t serialno, std::optional<RecordEntry>& entry);
    bool LoadRecordSummaries(int32_t patientno, std::vector<RecordSummary>& list);  // newest first
    bool LoadRecordEntries(int32_t patientno, std::vector<RecordEntry>& list);      // query order
    // The row as stored, its blobs byte for byte.
    bool LoadRecordRaw(int32_t serialno, std::optional<StoredRecordRow>& row);
    bool LoadHrvList(int32_t patientno, std::vector<HrvListRow>& list);
    bool UpdateRecordAnalysis(const RecordEntry& entry);
    bool DeleteRecords(std::span<const RecordSummary> records);

    // Serial numbers and settings.
    int32_t LastSerial(std::string_view table);
    // The settings row, for an analysis; RS, which the row does not hold, is the
    // default's. A row that breaks the settings rules is reported and refused
    // (false). On a failure `config` is left as it was.
    bool LoadConfig(std::optional<AnalysisConfig>& config);
    // The settings row as stored, checked or not: for showing and correcting it.
    bool LoadStoredConfig(std::optional<AnalysisConfig>& config);
    bool SaveConfig(const AnalysisConfig& config);

private:
    friend class DatabaseTransaction;
    friend class RecordBatch;
    enum class OpenKind { Create, Existing, AsIs };
    bool OpenFile(const std::filesystem::path& file, OpenKind kind);
    // The serial number of the row the last insert made; a reported failure when
    // it made none or the number does not fit a serial number.
    bool NewSerial(const char* caption, int32_t& serial);
    bool Fail(const char* caption);                           // SQLite's current message
    bool Fail(const char* caption, const std::string& text);  // a given message
    bool Run(const char* caption, const char* text);          // one-shot statement
    // Steps the first row of a query: true with hasRow set, or a reported failure.
    bool StepFirst(sql::Statement& query, const char* caption, bool& hasRow);
    bool StepNext(sql::Statement& query, const char* caption, bool& hasRow);
    bool InsertRecordRow(RecordEntry& entry, std::vector<std::filesystem::path>& readFiles);
    bool ReadRecordRow(int32_t serialno, bool writeFiles, std::optional<RecordEntry>& entry);
    bool WriteWorkingFiles(const sql::Statement& row, RecordEntry& entry);
    void DeleteFiles(std::vector<std::filesystem::path>& files);

    Reporter& reporter_;
    sql::Connection db_;
    std::filesystem::path file_;
    std::string lastFailure_;
    std::filesystem::path workDirectory_;
    std::vector<std::filesystem::path> pendingDeletes_;  // read files waiting for the commit
};

}  // namespace vireon
