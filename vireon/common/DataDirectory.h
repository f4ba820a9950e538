#pragma once
// The data directory holds database.db, settings.json and every working file:
// $VIREON_HOME when set, else $XDG_DATA_HOME/vireon, else ~/.local/share/vireon.
// It holds health data, so it and every folder made in it are for the owner only.
#include <filesystem>
#include <string>

namespace vireon {

// The data directory's path; does not create it.
std::filesystem::path DataDirectoryPath();

// The data directory, created with mode 0700 when missing; an existing one of
// the user's own with wider rights is tightened to 0700. Returns an empty path
// when it cannot be created.
std::filesystem::path EnsureDataDirectory();

// A folder of the data directory (for example "rejected"), created with mode
// 0700 when missing and tightened like the data directory itself. Returns an
// empty path when it cannot be created.
std::filesystem::path EnsureDataSubdirectory(const std::string& name);

// Creates `dir` (and missing parents) for the owner only, or tightens an
// existing folder of the user's own to 0700. False when it is not a folder after.
bool EnsurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace vireon
