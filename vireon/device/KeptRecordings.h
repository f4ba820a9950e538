#pragma once
// Recordings of a download that were not stored: they leave the download's folder
// for a folder of their own that nothing ever overwrites or removes, from where
// they can be stored later (vireon-cli process reads them and leaves them there).
#include <filesystem>
#include <vector>

namespace vireon {

struct KeptRecordings {
    std::filesystem::path folder;              // the folder they were kept in; empty when none
    std::vector<std::filesystem::path> files;  // where each one is now, in download order
    bool Empty() const { return files.empty(); }
    // True when every file is in `folder`, so the folder alone names them.
    bool AllInFolder() const;
};

// The folder "unstored" of the data directory (mode 0700); empty when it cannot be made.
std::filesystem::path DefaultKeptDirectory();

// Moves every file of `files` that still exists into a fresh folder of
// `keptDirectory` (empty = the default one), named after the local time ("20240501-142233", "-2", "-3", ...
// when taken), as "01 <name>", "02 <name>", ... so that the folder lists them in
// download order. Nothing there is ever replaced; a file that cannot be moved stays
// where it is and is listed with that path.
KeptRecordings KeepRecordings(const std::vector<std::filesystem::path>& files,
                              const std::filesystem::path& keptDirectory);

// Moves `from` to `to` unless `to` exists; across file systems by copying first.
bool MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vireon
