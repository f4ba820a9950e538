#pragma once
// A file written under a temporary name beside its final place and renamed onto it
// only once complete, so a failure never leaves a partial file behind nor harms the
// file it was to replace. It is made for the owner only (mode 0600): database files
// hold health data.
#include <filesystem>
#include <string>

namespace vireon {

class PendingFile {
public:
    // Creates the empty temporary file ".<name>.XXXXXX" in the target's folder.
    explicit PendingFile(const std::filesystem::path& target);
    // Removes the temporary file, and a journal SQLite may have left beside it,
    // unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Created() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }
    // Why creating or committing failed.
    const std::string& Error() const { return error_; }

    // Flushes the file to disk and renames it onto the target, replacing it.
    bool Commit();

private:
    void Remove();

    std::filesystem::path target_;
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace vireon
