#pragma once
// The per-user database file: a copy of the database that keeps one user and that
// user's recordings, made for an upload.
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "vireon/common/Reporter.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

// The user's e-mail text made safe as part of a file name: "@" becomes "#", and
// "/", "\", control characters and a leading "." become "_", so the name never
// leaves its folder.
std::string SafeFileNamePart(std::string_view name);

// "<name>-YYYYMMDD.db" for the user and day.
std::string UserDatabaseFileName(const UserRecord& user, const std::tm& day);

// Copies the record database `database` (a consistent copy, taken while others may
// write) to `directory`/UserDatabaseFileName(user, today), deletes every other user
// (with their recordings) from the copy and compacts it. The copy is made under a
// temporary name with mode 0600 and renamed into place when complete; it replaces
// an earlier file of that name, but never the database itself. On success
// `madeFile` is the new file's path. On failure reports "Could not create database
// file <file>: <reason>" (caption "Error"); nothing but the temporary copy is removed.
bool CreateUserDatabaseFile(const UserRecord& user, const std::filesystem::path& database,
                            const std::filesystem::path& directory, Reporter& reporter,
                            std::filesystem::path& madeFile);

}  // namespace vireon
