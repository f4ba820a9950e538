/*
 * Pairs a begin with a commit or rollback on CRecordDatabase's connection. begun_ stays true only
 * while this object holds an open transaction, so a Rollback after a successful Commit, or a
 * second Rollback, does nothing.
 */
#include "vireon/storage/DatabaseTransaction.h"

#include <sqlite3.h>

namespace vireon {

DatabaseTransaction::DatabaseTransaction(CRecordDatabase& db, const char* caption)
    : db_(db), caption_(caption) {
    begun_ = db_.Run(caption_, "begin transaction");
}

DatabaseTransaction::~DatabaseTransaction() { Rollback(); }

bool DatabaseTransaction::Commit() {
    if (!begun_) return false;
    if (!db_.Run(caption_, "commit transaction")) {
        Rollback();
        return false;
    }
    begun_ = false;
    return true;
}

void DatabaseTransaction::Rollback() {
    if (!begun_) return;
    begun_ = false;
    // SQLite may have ended the transaction itself after some errors.
    if (db_.db_ && !sqlite3_get_autocommit(db_.db_.get())) {
        std::string ignored;
        sql::Execute(db_.db_.get(), "rollback transaction", ignored);
    }
}

}  // namespace vireon
