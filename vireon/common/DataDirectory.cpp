#include "DataDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace vireon {

namespace fs = std::filesystem;

fs::path DataDirectoryPath() {
    if (const char* home = std::getenv("VIREON_HOME"); home && *home) return fs::path(home);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "vireon";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "vireon";
    return fs::current_path() / ".vireon";
}

bool EnsurePrivateDirectory(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        // Parents made here are private too; a parent that exists is left alone.
        const mode_t old = ::umask(0077);
        fs::create_directories(dir, ec);
        ::umask(old);
        if (ec || !fs::is_directory(dir, ec)) return false;
    }
    // A folder of the user's own that others can read or enter is tightened;
    // one owned by someone else is left as it is.
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return true;
}

fs::path EnsureDataDirectory() {
    const fs::path dir = DataDirectoryPath();
    return EnsurePrivateDirectory(dir) ? dir : fs::path();
}

fs::path EnsureDataSubdirectory(const std::string& name) {
    const fs::path parent = EnsureDataDirectory();
    if (parent.empty()) return {};
    const fs::path dir = parent / name;
    return EnsurePrivateDirectory(dir) ? dir : fs::path();
}

}  // namespace vireon
