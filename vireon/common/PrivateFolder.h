#pragma once
// A temporary folder only this process uses (mode 0700, made by mkdtemp), removed
// with everything in it when the object ends. Path() is empty when it could not be made.
#include <filesystem>
#include <string>

namespace vireon {

class PrivateFolder {
public:
    // `prefix` names the folder: <temp>/<prefix>-XXXXXX.
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vireon
