#pragma once
// The tables and indexes of a record database, created when missing.
#include <sqlite3.h>

namespace vireon {

// Runs the CREATE statements of Patients, its index, Records, its two indexes and
// Configs, ignoring their results (they fail on a file that has them already).
// When the Configs table is created here, it gets one row of the default settings
// in the same transaction, so a new database analyses with the standard bands.
void CreateSchema(sqlite3* db);

}  // namespace vireon
