#include "vireon/storage/DatabaseExport.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace vireon {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kChunkBytes = 64 * 1024;

bool Refuse(Reporter& reporter, const char* text) {
    reporter.Report("Error", text, ReportIcon::Warning);
    return false;
}

}  // namespace

std::string ProposedExportName(const std::tm& day) {
    char name[64];
    std::snprintf(name, sizeof name, "HRV-%d-%.2d-%.2d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return name;
}

bool ExportDatabase(const fs::path& database, const fs::path& target, Reporter& reporter,
                    const TransferProgress& progress) {
    FileHandle in(std::fopen(database.c_str(), "rb"));
    if (!in) return Refuse(reporter, "Could not open the database!");
    std::error_code ec;
    const auto length = fs::file_size(database, ec);
    if (ec) return Refuse(reporter, "Could not open the database!");
    // Opening the database itself for writing would empty it before the copy.
    if (fs::equivalent(database, target, ec)) return Refuse(reporter, "Could not save the database");

    FileHandle out(std::fopen(target.c_str(), "wb"));
    if (!out) return Refuse(reporter, "Could not save the database");
    if (progress) progress(0, "Exporting data..");

    std::vector<unsigned char> chunk(kChunkBytes);
    uintmax_t copied = 0;
    bool failed = false;
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (got > 0 && std::fwrite(chunk.data(), 1, got, out.get()) != got) {
            failed = true;
            break;
        }
        copied += got;
        if (progress && length > 0) progress(static_cast<int>(copied * 100 / length), "Exporting data..");
        if (got < chunk.size()) break;
    }
    if (std::ferror(in.get())) failed = true;
    if (std::fclose(out.release()) != 0) failed = true;
    if (failed) {
        // A cut-off copy must not pass for an export.
        fs::remove(target, ec);
        return Refuse(reporter, "Could not save the database");
    }
    reporter.Report("Export", "Export Vireon database completely.", ReportIcon::Information);
    return true;
}

}  // namespace vireon
