#pragma once
// A transaction of CRecordDatabase: "begin transaction" on construction, "commit
// transaction" on Commit, and an explicit rollback when it ends uncommitted, so a
// failed operation never leaves its transaction open on the connection.
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

class DatabaseTransaction {
public:
    // Begins; a failure is reported with the caption and Begun() is false.
    DatabaseTransaction(CRecordDatabase& db, const char* caption);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    bool Begun() const { return begun_; }
    // Commits; a failure is reported and the transaction rolled back.
    bool Commit();
    void Rollback();

private:
    CRecordDatabase& db_;
    const char* caption_;
    bool begun_ = false;
};

}  // namespace vireon
