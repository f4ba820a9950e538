#pragma once
// Keeps a raw file that could not be processed: it is moved into a folder of
// rejected recordings instead of being deleted, so no recording is ever lost.
#include <filesystem>

namespace vireon {

// The folder "rejected" of the data directory.
std::filesystem::path DefaultRejectedDirectory();

// Moves `file` into `folder` (made private, mode 0700, like every folder of the
// data directory). A file of the same name already there is kept: the newcomer
// gets " (2)", " (3)", ... appended. Returns the new path, or an empty path when
// the file could not be moved (it then stays where it was).
std::filesystem::path MoveToRejected(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace vireon
