#include "vireon/records/WorkingFiles.h"

#include <array>
#include <string_view>
#include <system_error>

namespace vireon {

namespace fs = std::filesystem;

// Only the names are looked at: a data directory whose own path happens to hold one
// of the endings must not lose its database.
int RemoveLeftoverWorkingFiles(const fs::path& dir) {
    static constexpr std::array<std::string_view, 4> kEndings = {".trd", ".ecg", ".rri", ".psd"};
    std::error_code error;
    fs::directory_iterator entries(dir, error);
    if (error) return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_directory(error)) continue;
        const std::string name = entry.path().filename().string();
        bool working = false;
        for (std::string_view ending : kEndings) working = working || name.find(ending) != std::string::npos;
        if (working && fs::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

}  // namespace vireon
