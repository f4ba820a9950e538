/*
 * Wraps one DatabaseTransaction around the database's pendingDeletes_ list. The list is emptied at
 * the start and on every unsuccessful end, and only a successful Commit hands it to DeleteFiles.
 */
#include "vireon/storage/RecordBatch.h"

#include "vireon/common/MessageCaptions.h"

namespace vireon {

RecordBatch::RecordBatch(CRecordDatabase& db) : db_(db), transaction_(db, kCaptionInsert) {
    db_.pendingDeletes_.clear();
}

RecordBatch::~RecordBatch() {
    // Not committed: the rows go with the transaction, the files stay.
    if (transaction_.Begun()) db_.pendingDeletes_.clear();
}

bool RecordBatch::Add(RecordEntry& entry) {
    if (failed_ || !transaction_.Begun()) return false;
    // After one failed insert, every later Add and Commit returns false.
    if (!db_.InsertRecord(entry)) failed_ = true;
    return !failed_;
}

bool RecordBatch::Commit() {
    if (failed_ || !transaction_.Commit()) {
        db_.pendingDeletes_.clear();
        return false;
    }
    db_.DeleteFiles(db_.pendingDeletes_);
    return true;
}

}  // namespace vireon
