#include "vireon/record/WholeFile.h"

#include <cstdio>
#include <memory>

namespace vireon {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

FileStatus ReadWholeFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes) {
    bytes.clear();
    FileHandle f(std::fopen(file.c_str(), "rb"));
    if (!f) return FileStatus::CannotOpen;
    unsigned char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(f.get())) {
        bytes.clear();
        return FileStatus::ReadError;
    }
    return FileStatus::Ok;
}

FileStatus WriteWholeFile(const std::filesystem::path& file, std::span<const unsigned char> bytes) {
    FileHandle f(std::fopen(file.c_str(), "wb"));
    if (!f) return FileStatus::CannotOpen;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return FileStatus::WriteError;
    // Close here so a failure to flush the last block is reported too.
    if (std::fclose(f.release()) != 0) return FileStatus::WriteError;
    return FileStatus::Ok;
}

}  // namespace vireon
