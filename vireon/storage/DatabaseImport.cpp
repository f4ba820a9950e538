#include "vireon/storage/DatabaseImport.h"
#include "vireon/common/MessageCaptions.h"

#include <sys/stat.h>

#include <system_error>

#include "vireon/storage/ImportSource.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

bool Refuse(Reporter& reporter, const char* caption, const std::string& text) {
    reporter.Report(caption, text, ReportIcon::Warning);
    return false;
}

bool OpenSource(ImportSource& source, const fs::path& file, Reporter& reporter) {
    return source.Open(file) || Refuse(reporter, source.ErrorCaption(), source.Error());
}

// The same file on disk, whatever the names: device and inode, so links and other
// spellings of the path are caught too.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int Count(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int>(value); }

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
    ImportSource from;
    std::vector<int64_t> keys;
    if (!OpenSource(from, source, reporter)) return false;
    if (!from.LoadUsers(sourceUsers, keys)) return Refuse(reporter, from.ErrorCaption(), from.Error());
    // Choosing a file creates no database: without one every user is new.
    std::vector<UserRecord> receivingUsers;
    std::error_code ec;
    if (fs::exists(receiving, ec)) {
        CRecordDatabase to(reporter);
        if (!to.OpenExisting(receiving) || !to.LoadUsers(receivingUsers)) return false;
    }
    MatchImportUsers(sourceUsers, receivingUsers);
    return true;
}

bool ImportDatabase(const fs::path& source, const fs::path& receiving, Reporter& reporter,
                    ImportResult& result, const TransferProgress& progress) {
    result = {};
    ImportSource from;
    if (!OpenSource(from, source, reporter)) return false;
    if (SameFile(source, receiving))
        return Refuse(reporter, kCaptionError,
                      source.string() +
                          " is the receiving database itself; importing it would store every "
                          "recording a second time");
    std::vector<UserRecord> sourceUsers;
    std::vector<int64_t> sourceKeys;
    int64_t inSource = 0;
    int64_t withoutUser = 0;
    if (!from.LoadUsers(sourceUsers, sourceKeys) || !from.CountRecords(inSource, withoutUser))
        return Refuse(reporter, from.ErrorCaption(), from.Error());

    CRecordDatabase to(reporter);
    if (!to.OpenOrCreate(receiving)) return false;
    if (progress) progress(0, "Importing data..");
    std::vector<UserRecord> receivingUsers;
    if (!to.LoadUsers(receivingUsers)) return false;
    MatchImportUsers(sourceUsers, receivingUsers);

    int64_t copied = 0;
    const size_t userCount = sourceUsers.size();
    for (size_t u = 0; u < userCount; ++u) {
        const UserRecord& user = sourceUsers[u];
        if (progress) progress(static_cast<int>(100 * (u + 1) / userCount), "Patient : " + user.name);
        std::vector<int64_t> records;
        if (!from.RecordKeys(sourceKeys[u], records)) {
            reporter.Report(from.ErrorCaption(), from.Error(), ReportIcon::Warning);
            continue;
        }
        int32_t owner = user.importMatch;
        if (owner == -1) {
            UserRecord copy = user;
            if (!to.InsertUser(copy)) continue;
            owner = copy.serialno;
            ++result.usersAdded;
        } else {
            ++result.usersMatched;
        }
        for (const int64_t key : records) {
            RecordSummary summary;
            RecordBlobSet blobs;
            if (!from.LoadRecord(key, summary, blobs)) {
                reporter.Report(from.ErrorCaption(), from.Error(), ReportIcon::Warning);
                continue;
            }
            summary.patientno = owner;
            if (to.InsertRecordRaw(summary, blobs)) ++copied;
        }
    }

    // Whatever kept a recording back, it is counted: every recording of the file
    // is either copied or among the failed.
    result.recordsCopied = Count(copied);
    result.recordsFailed = Count(inSource - copied);
    result.recordsWithoutUser = Count(withoutUser);
    if (withoutUser > 0)
        reporter.Report(kCaptionError,
                        std::to_string(withoutUser) + " recording(s) of " + source.string() +
                            " belong to no user of that file and were not imported",
                        ReportIcon::Warning);
    return true;
}

}  // namespace vireon
