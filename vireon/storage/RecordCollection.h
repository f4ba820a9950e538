#pragma once
// Collection of chosen recordings of several users into copies owned by a new user.
#include <filesystem>
#include <span>
#include <string>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"
#include "vireon/storage/TransferProgress.h"

namespace vireon {

// A collected copy's filename: the former owner's name, "__", the old filename.
std::string CollectedFileName(const UserRecord& owner, const RecordSummary& record);

struct CollectionResult {
    int stored = 0;
    int missing = 0;  // items whose recording no longer exists; skipped
};

// Stores `newUser` in `database` (its serialno is set), then copies every item's
// recording (by serialno) under it with the item's filename, all in one
// transaction; the blobs are copied directly, so an item collected twice gives two
// complete copies. A failed batch stores no copy while the new user stays stored.
bool CollectRecords(const std::filesystem::path& database, UserRecord& newUser,
                    std::span<const RecordSummary> collection, Reporter& reporter, CollectionResult& result,
                    const TransferProgress& progress = {});

}  // namespace vireon
