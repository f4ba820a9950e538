/*
 * Creates a uniquely named empty file beside the target and lets the caller write to Path();
 * Commit flushes it and renames it onto Target(). The destructor removes whatever was not
 * committed.
 */
#include "vireon/storage/PendingFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vireon {

namespace fs = std::filesystem;

namespace {

// Flushes a file or folder to disk; false with errno set on failure.
bool SyncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // errno is saved across close, so the caller's strerror reports the failed open or fsync.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace

PendingFile::PendingFile(const fs::path& target) : target_(target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For the target /data/db.db the pattern is /data/.db.db.XXXXXX, and mkstemp replaces the X's.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file with mode 0600.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error_ = std::strerror(errno);
        return;
    }
    ::close(fd);
    path_ = pattern;
}

PendingFile::~PendingFile() { Remove(); }

void PendingFile::Remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(path_.string() + "-journal", ignored);
    path_.clear();
}

bool PendingFile::Commit() {
    if (path_.empty()) return false;
    // The fsync comes first so the renamed file already has its content on disk. On any failure
    // the temporary file is removed and the target is left untouched.
    if (!SyncPath(path_, O_RDONLY) || ::rename(path_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
        Remove();
        return false;
    }
    path_.clear();
    // The new name itself must reach the disk too.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    SyncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace vireon
