#pragma once
// Import of another database file: its users are matched to the receiving users by
// ID (a new user is added for each ID not found), and every recording is copied raw
// to its receiving user. Importing the same file twice copies the recordings twice.
// The file is untrusted: it is opened and checked as ImportSource describes, and
// nothing is copied from a file that fails the checks.
#include <filesystem>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/storage/StorageTypes.h"
#include "vireon/storage/TransferProgress.h"

namespace vireon {

struct ImportResult {
    int usersAdded = 0;
    int usersMatched = 0;
    int recordsCopied = 0;
    // Recordings of the file that were not copied, whatever the reason (each one
    // reported); the import went on without them.
    int recordsFailed = 0;
    int recordsWithoutUser = 0;  // of those: owned by no user of the file
};

// Sets each source user's importMatch to the serialno of the first receiving user
// whose ID is byte for byte the same, or -1.
void MatchImportUsers(std::vector<UserRecord>& sourceUsers, const std::vector<UserRecord>& receivingUsers);

// The source file's users (descending ID) with importMatch filled against the
// receiving database: what the import dialog lists. Creates no database: when the
// receiving file does not exist yet, every user is new.
bool LoadImportUsers(const std::filesystem::path& source, const std::filesystem::path& receiving,
                     Reporter& reporter, std::vector<UserRecord>& sourceUsers);

// Imports every user and recording of `source` into `receiving` (created when
// missing). Each insert commits on its own; a failed insert is reported and the
// import goes on. False, with nothing copied, when either file cannot be opened or
// read, the source fails its checks, or the source is the receiving file itself.
bool ImportDatabase(const std::filesystem::path& source, const std::filesystem::path& receiving,
                    Reporter& reporter, ImportResult& result, const TransferProgress& progress = {});

}  // namespace vireon
