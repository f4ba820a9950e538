#include "WorkFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "vireon/common/DataDirectory.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kRootName = "work";
// A folder without its lock file is either being made this instant or was left by
// a process that ended right after making it; only the second kind is this old.
constexpr auto kUnlockedAge = std::chrono::minutes(1);

// An exclusive lock on the whole file, owned by this open file description (not
// by the process), so two folders of one process lock each other out too. False
// when someone else holds it.
bool TryLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SameFile(int fd, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool OlderThan(const fs::path& folder, std::chrono::seconds age) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - modified > age;
}

// Removes `folder` when no process holds it.
bool RemoveIfStale(const fs::path& folder) {
    std::error_code ec;
    const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT || !OlderThan(folder, kUnlockedAge)) return false;
        return fs::remove_all(folder, ec) > 0 && !ec;
    }
    bool removed = false;
    if (TryLock(fd)) removed = fs::remove_all(folder, ec) > 0 && !ec;  // removed while the lock is held
    ::close(fd);
    return removed;
}

}  // namespace

fs::path WorkFoldersRoot() { return DataDirectoryPath() / kRootName; }

size_t RemoveStaleWorkFolders(const fs::path& root) {
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->symlink_status(typeError).type() != fs::file_type::directory) continue;
        if (RemoveIfStale(it->path())) ++removed;
    }
    return removed;
}

WorkFolder::WorkFolder(const std::string& prefix) {
    bool cleaned = false;
    // A few tries: another process may remove the empty root or a stale-folder
    // sweep may take the new folder's lock between the steps below.
    for (int attempt = 0; attempt < 5 && path_.empty(); ++attempt) {
        const fs::path root = EnsureDataSubdirectory(kRootName);
        if (root.empty()) return;
        if (!cleaned) {
            RemoveStaleWorkFolders(root);
            cleaned = true;
        }
        std::string pattern = (root / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) continue;
        const fs::path folder = pattern;
        const fs::path lockFile = folder / kLockName;
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            std::error_code ec;
            fs::remove_all(folder, ec);
            continue;
        }
        // A sweep that locked the file first removes the folder; so does one that
        // removed it before our lock: then the file we hold is no longer the one named.
        if (!TryLock(fd) || !SameFile(fd, lockFile)) {
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        path_ = folder;
    }
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);  // while the lock is still held
    ::close(lockFd_);
    // The root goes too once it is empty; one still in use stays (rmdir refuses).
    ::rmdir(path_.parent_path().c_str());
}

}  // namespace vireon
