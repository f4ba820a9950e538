#pragma once
// Temporary folders of the tests and benchmarks: a fresh folder only this process
// uses (mode 0700), removed with everything in it when the object ends.
#include <filesystem>
#include <optional>
#include <string>

namespace vireon::test {

class TempFolder {
public:
    // <temp>/<prefix>-XXXXXX; throws std::runtime_error when it cannot be made.
    explicit TempFolder(const std::string& prefix = "vireon-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A temporary folder that is also the data directory (VIREON_HOME) while it lives;
// the previous value comes back at the end.
class TempDataHome : public TempFolder {
public:
    explicit TempDataHome(const std::string& prefix = "vireon-home");
    ~TempDataHome();

private:
    std::optional<std::string> previous_;
};

}  // namespace vireon::test
