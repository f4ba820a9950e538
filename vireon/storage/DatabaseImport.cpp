#include "vireon/storage/DatabaseImport.h"

#include <system_error>

#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// Opens an import source; a missing file is refused rather than created empty.
bool OpenSource(CRecordDatabase& db, const fs::path& source, Reporter& reporter) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        reporter.Report(kCaptionSqliteError, "unable to open database file", ReportIcon::Warning);
        return false;
    }
    return db.Open(source);
}

}  // namespace

void MatchImportUsers(std::vector<UserRecord>& sourceUsers, const std::vector<UserRecord>& receivingUsers) {
    for (UserRecord& user : sourceUsers) {
        user.importMatch = -1;
        for (const UserRecord& receiving : receivingUsers) {
            if (receiving.id == user.id) {
                user.importMatch = receiving.serialno;
                break;
            }
        }
    }
}

bool LoadImportUsers(const fs::path& source, const fs::path& receiving, Reporter& reporter,
                     std::vector<UserRecord>& sourceUsers) {
    CRecordDatabase from(reporter);
    if (!OpenSource(from, source, reporter) || !from.LoadUsers(sourceUsers)) return false;
    CRecordDatabase to(reporter);
    std::vector<UserRecord> receivingUsers;
    if (!to.OpenDefault(receiving) || !to.LoadUsers(receivingUsers)) return false;
    MatchImportUsers(sourceUsers, receivingUsers);
    return true;
}

bool ImportDatabase(const fs::path& source, const fs::path& receiving, Reporter& reporter, ImportResult& result,
                    const TransferProgress& progress) {
    result = {};
    CRecordDatabase to(reporter);
    if (!to.OpenDefault(receiving)) return false;
    CRecordDatabase from(reporter);
    if (!OpenSource(from, source, reporter)) return false;
    if (progress) progress(0, "Importing data..");

    std::vector<UserRecord> sourceUsers;
    std::vector<UserRecord> receivingUsers;
    if (!from.LoadUsers(sourceUsers) || !to.LoadUsers(receivingUsers)) return false;
    MatchImportUsers(sourceUsers, receivingUsers);

    const size_t userCount = sourceUsers.size();
    for (size_t u = 0; u < userCount; ++u) {
        const UserRecord& user = sourceUsers[u];
        std::vector<RecordEntry> records;
        if (!from.LoadRecordEntries(user.serialno, records)) continue;
        if (progress) progress(static_cast<int>(100 * (u + 1) / userCount), "Patient : " + user.name);

        int32_t owner = user.importMatch;
        if (owner == -1) {
            UserRecord copy = user;
            if (!to.InsertUser(copy)) {
                result.recordsFailed += static_cast<int>(records.size());
                continue;
            }
            owner = copy.serialno;
            ++result.usersAdded;
        } else {
            ++result.usersMatched;
        }
        for (const RecordEntry& record : records) {
            RecordSummary summary;
            summary.serialno = record.serialno;
            RecordBlobSet blobs;
            bool found = false;
            if (!from.LoadRecordRaw(summary, blobs, &found) || !found) {
                ++result.recordsFailed;
                continue;
            }
            summary.patientno = owner;
            if (to.InsertRecordRaw(summary, blobs))
                ++result.recordsCopied;
            else
                ++result.recordsFailed;
        }
    }
    return true;
}

}  // namespace vireon
