#pragma once
// The processing pipeline: turns a batch of raw record files into analysed records
// stored for one user in one transaction. The connection pane, the download control
// and the command line all call this one operation.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {

struct FileProcessOptions {
    // Delete each raw file once its record is stored (the download's own files);
    // false for files the user named, which are only read.
    bool deleteRawFiles = true;
    // Threads for the per-file steps; the stored result does not depend on it.
    int jobs = 1;
    // Folder for the derived files; empty = the data directory.
    std::filesystem::path workDirectory;
    // Folder that keeps raw files that could not be processed; empty = "rejected"
    // in the data directory.
    std::filesystem::path rejectedDirectory;
};

struct SkippedFile {
    std::filesystem::path path;
    std::string reason;
};

struct FileProcessResult {
    bool stored = false;                 // the batch reached the database
    std::vector<RecordSummary> records;  // what was stored, in batch order
    std::vector<SkippedFile> skipped;    // files left out, with the reason
};

FileProcessResult FileProcess(const std::vector<std::filesystem::path>& downloadList, int32_t patientno,
                              const std::filesystem::path& databasePath, Reporter& reporter,
                              const FileProcessOptions& options = {});

}  // namespace vireon
