#pragma once
// The RR-interval export: one text file per chosen record, "<k>-RRI-<filename>.txt"
// in the chosen folder (k counts the chosen records from 1), holding every stored
// interval in milliseconds (|v| x 4; one sample is 4 ms), normal and non-normal
// alike, one per line ending in CR LF. A record without stored intervals gets no
// file. Each file is written beside its name and renamed into place when complete.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/exports/HrvSpreadsheetExport.h"  // ExportProgress

namespace vireon {

// The file's text for the stored signed intervals (in samples, negative for a
// non-normal interval).
std::string IntervalFileText(std::span<const int32_t> signedIntervals);

// Exports the records with these serial numbers, in the given order, into
// `folder`; `written` receives the files made. Progress: 1 at the start, then
// 100 * k / n after record k. A serial number with no record is reported and ends
// the export (the files already made stay); so does a file that cannot be written
// (caption "Export", naming the file).
bool ExportIntervals(const std::filesystem::path& database, std::span<const int32_t> serials,
                     const std::filesystem::path& folder, Reporter& reporter,
                     const ExportProgress& progress = {},
                     std::vector<std::filesystem::path>* written = nullptr);

}  // namespace vireon
