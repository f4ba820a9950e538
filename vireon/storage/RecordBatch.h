#pragma once
// Records stored one at a time in one transaction, as they become ready: the
// processing pipeline adds each record while later files are still analysed.
// Nothing is stored unless Commit succeeds; the derived files each insert read are
// deleted only then, so a failed batch keeps every file for a retry.
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

class RecordBatch {
public:
    // Begins the transaction; a failure is reported and Begun() is false.
    explicit RecordBatch(CRecordDatabase& db);
    ~RecordBatch();
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    bool Begun() const { return transaction_.Begun(); }
    // Stores the entry from its derived files and sets entry.serialno; a failure is
    // reported and the batch can then only be rolled back.
    bool Add(RecordEntry& entry);
    // Commits and deletes the files read; a failure is reported, everything is
    // rolled back and no file deleted.
    bool Commit();

private:
    CRecordDatabase& db_;
    DatabaseTransaction transaction_;
    bool failed_ = false;
};

}  // namespace vireon
