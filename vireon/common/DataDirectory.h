#pragma once
// The data directory holds database.db, settings.json and every working file:
// $VIREON_HOME when set, else $XDG_DATA_HOME/vireon, else ~/.local/share/vireon.
#include <filesystem>

namespace vireon {

// The data directory's path; does not create it.
std::filesystem::path DataDirectoryPath();

// The data directory, created with mode 0700 when missing. Returns an empty path
// when it cannot be created.
std::filesystem::path EnsureDataDirectory();

}  // namespace vireon
