#include "PrivateFolder.h"

#include <stdlib.h>

#include <system_error>

namespace vireon {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    std::string pattern = ((ec ? fs::path("/tmp") : temp) / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace vireon
