#include "DataDirectory.h"

#include <sys/stat.h>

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

fs::path EnsureDataDirectory() {
    const fs::path dir = DataDirectoryPath();
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) return {};
    ::chmod(dir.c_str(), 0700);
    return dir;
}

}  // namespace vireon
