#include "tests/support/SampleRecordings.h"

#include <algorithm>
#include <string>

namespace vireon::test {

std::vector<std::filesystem::path> SampleRecordings(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("mitdb-", 0) == 0 && e.path().extension().empty()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace vireon::test
