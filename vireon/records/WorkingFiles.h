#pragma once
// The working files that loads and downloads leave in the data directory ("%d.ecg",
// "%d.rri", "%d.trd", "%d.psd" and the derived files of a batch).
#include <filesystem>

namespace vireon {

// Deletes every file directly in `dir` (not in its folders, and never a folder)
// whose name contains ".trd", ".ecg", ".rri" or ".psd". Returns how many went.
int RemoveLeftoverWorkingFiles(const std::filesystem::path& dir);

}  // namespace vireon
