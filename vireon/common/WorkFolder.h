#pragma once
// The program's own working folders, kept inside the private data directory:
// folders named <prefix>-XXXXXX in the "work" folder of the data directory, mode 0700, removed with
// everything in them when the object ends. While it lives, the object holds a lock on the folder's
// ".lock" file; the system drops that lock when the process ends in any way, so a
// folder whose lock nobody holds was left behind by a process that was interrupted
// (Ctrl-C, kill -9, a crash). Such folders are removed when the next one is made.
#include <cstddef>
#include <filesystem>
#include <string>

namespace vireon {

class WorkFolder {
public:
    // Removes stale work folders, then makes a new one named after `prefix`.
    explicit WorkFolder(const std::string& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    int lockFd_ = -1;
};

// The folder that holds the work folders: "work" in the data directory.
std::filesystem::path WorkFoldersRoot();

// Removes every folder of `root` that no living process holds; returns how many.
size_t RemoveStaleWorkFolders(const std::filesystem::path& root);

}  // namespace vireon
