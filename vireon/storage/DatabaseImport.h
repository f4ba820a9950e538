#pragma once
// Import of another database file: its users are matched to the receiving users by
// ID (a new user is added for each ID not found), and every recording is copied raw
// to its receiving user. Importing the same file twice copies the recordings twice.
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
    int recordsFailed = 0;  // inserts that failed (reported); the import went on
};

// Sets each source user's importMatch to the serialno of the first receiving user
// whose ID is byte for byte the same, or -1.
void MatchImportUsers(std::vector<UserRecord>& sourceUsers, const std::vector<UserRecord>& receivingUsers);

// The source file's users (descending ID) with importMatch filled against the
// receiving database: what the import dialog lists.
bool LoadImportUsers(const std::filesystem::path& source, const std::filesystem::path& receiving,
                     Reporter& reporter, std::vector<UserRecord>& sourceUsers);

// Imports every user and recording of `source` into `receiving` (schema created
// when missing). Each insert commits on its own; a failed insert is reported and
// the import goes on. False when either file cannot be opened or read.
bool ImportDatabase(const std::filesystem::path& source, const std::filesystem::path& receiving, Reporter& reporter,
                    ImportResult& result, const TransferProgress& progress = {});

}  // namespace vireon
