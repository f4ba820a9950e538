/*
 * Opens or creates the database and stores the new user. Then, inside one transaction, it copies
 * each item's stored row raw under that user, counting the copies and the recordings that have
 * vanished.
 */
#include "vireon/storage/RecordCollection.h"

#include <optional>

#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

// For example, owner name ward3 and filename rec01.dat give ward3__rec01.dat.
std::string CollectedFileName(const UserRecord& owner, const RecordSummary& record) {
    return owner.name + "__" + record.filename;
}

bool CollectRecords(const std::filesystem::path& database, UserRecord& newUser,
                    std::span<const RecordSummary> collection, Reporter& reporter, CollectionResult& result,
                    const TransferProgress& progress) {
    result = {};
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreate(database)) return false;
    // InsertUser commits on its own before the batch begins, which is why a failed batch still
    // leaves the user stored.
    if (!db.InsertUser(newUser)) return false;
    if (progress) progress(0, "Collecting data..");

    DatabaseTransaction transaction(db, kCaptionInsert);
    if (!transaction.Begun()) return false;
    // A failed batch stores none of its copies.
    auto failed = [&result]() {
        result.stored = 0;
        return false;
    };
    const size_t n = collection.size();
    for (size_t k = 0; k < n; ++k) {
        std::optional<StoredRecordRow> copy;
        if (!db.LoadRecordRaw(collection[k].serialno, copy)) return failed();
        // Progress counts the items handled: with 4 items it reports 25, 50, 75 and 100. An empty
        // collection never enters the loop, so n is never used as a zero divisor.
        if (progress) progress(static_cast<int>(100 * (k + 1) / n), "Collecting data..");
        if (!copy) {
            ++result.missing;
            continue;
        }
        copy->summary.patientno = newUser.serialno;
        copy->summary.filename = collection[k].filename;
        if (!db.InsertRecordRaw(copy->summary, copy->blobs)) return failed();
        ++result.stored;
    }
    if (!transaction.Commit()) return failed();
    return true;
}

}  // namespace vireon
