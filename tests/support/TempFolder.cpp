#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vireon::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TempDataHome::TempDataHome(const std::string& prefix) : TempFolder(prefix) {
    if (const char* home = std::getenv("VIREON_HOME")) previous_ = home;
    ::setenv("VIREON_HOME", Path().c_str(), 1);
}

TempDataHome::~TempDataHome() {
    if (previous_)
        ::setenv("VIREON_HOME", previous_->c_str(), 1);
    else
        ::unsetenv("VIREON_HOME");
}

}  // namespace vireon::test
