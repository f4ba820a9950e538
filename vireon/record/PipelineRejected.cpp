#include "vireon/record/PipelineRejected.h"

#include <string>
#include <system_error>

#include "vireon/common/DataDirectory.h"

namespace vireon {

namespace fs = std::filesystem;

fs::path DefaultRejectedDirectory() { return DataDirectoryPath() / "rejected"; }

fs::path MoveToRejected(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    if (!EnsurePrivateDirectory(folder)) return {};
    fs::path target = folder / file.filename();
    for (int n = 2; fs::exists(target, ec); ++n)
        target = folder / (file.filename().string() + " (" + std::to_string(n) + ")");
    fs::rename(file, target, ec);
    if (!ec) return target;
    // Another file system: copy, then remove the original only once the copy is whole.
    ec.clear();
    fs::copy_file(file, target, ec);
    if (ec) {
        fs::remove(target, ec);
        return {};
    }
    fs::remove(file, ec);
    return target;
}

}  // namespace vireon
