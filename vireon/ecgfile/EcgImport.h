#pragma once
// Stores a standard ECG file for a user: its five-minute pieces become raw record
// files in a work folder and go through the processing pipeline as one batch, in
// one transaction. The file itself is only read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/ecgfile/EcgPieces.h"
#include "vireon/record/FileProcess.h"

namespace vireon {

struct EcgImportOptions {
    std::string lead;  // label or number from 1; empty = the first ECG-like lead
    int jobs = 1;      // threads for the pipeline's per-file steps
    // Folder for the pieces and derived files, the caller's own; empty = a work
    // folder of this import in the data directory.
    std::filesystem::path workDirectory;
    // Told the per cent done (from any thread); may be empty.
    std::function<void(int percent)> progress;
};

struct EcgImportResult {
    EcgFileSummary file;            // what was read; file.error when nothing could be
    FileProcessResult stored;       // what the pipeline stored
    std::vector<int64_t> clipped;   // clipped samples of each piece, in piece order
    std::vector<int> storedPieces;  // the piece index of each stored record
};

// Reads, cuts and stores the file. The file's problems (file.error, file.notes)
// are returned, not reported; what the pipeline says goes to `reporter`.
EcgImportResult ImportEcgFile(const std::filesystem::path& file, int32_t patientno,
                              const std::filesystem::path& databasePath, Reporter& reporter,
                              const EcgImportOptions& options = {});

}  // namespace vireon
