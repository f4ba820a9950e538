#pragma once
// The raw record files of a download ("ECG File %d" in the working directory) and
// the download list of their paths, in the order written.
#include <filesystem>
#include <span>
#include <vector>

namespace vireon {

// A fresh folder for one download's raw files, "download-XXXXXX" in `directory`
// (mode 0700), so that no download writes over the files of another. Empty when it
// cannot be made.
std::filesystem::path MakeDownloadFolder(const std::filesystem::path& directory);

// "ECG File <number>" in `directory`.
std::filesystem::path DownloadFilePath(const std::filesystem::path& directory, int number);

// Writes the recording's values as 32-bit floats (created or truncated). False when
// the file cannot be written; a partly written file is removed.
bool WriteDownloadFile(const std::filesystem::path& file, std::span<const float> values);

class DownloadList {
public:
    // Adds a path once: a record that is delivered again (longer) rewrites its file
    // and keeps its place in the list.
    void Add(const std::filesystem::path& file);
    void Clear() { files_.clear(); }
    void Assign(std::vector<std::filesystem::path> files) { files_ = std::move(files); }
    // Deletes every listed file and empties the list.
    void DeleteFiles();
    const std::vector<std::filesystem::path>& Files() const { return files_; }

private:
    std::vector<std::filesystem::path> files_;
};

}  // namespace vireon
