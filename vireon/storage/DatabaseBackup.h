#pragma once
// Consistent copies of a record database through SQLite's online backup: what the
// whole-database export and the per-user file are made from.
#include <filesystem>
#include <functional>
#include <string>

#include "vireon/storage/SqliteHandles.h"

namespace vireon {

// Opens an existing record database to copy it; a missing file, or one without
// the record tables, gives an empty connection and the reason in `error`.
sql::Connection OpenDatabaseToCopy(const std::filesystem::path& file, std::string& error);

// Copies the database of `source` into `target`, an existing empty file, a few
// pages per step. The copy runs inside one read transaction of the source, so it
// is a single committed state of the database even while other connections write
// (their commits wait for the copy). `progress` gets 0..100 after each step. False
// with the reason in `error`.
bool BackupDatabase(sqlite3* source, const std::filesystem::path& target,
                    const std::function<void(int)>& progress, std::string& error);

}  // namespace vireon
