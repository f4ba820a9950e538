#pragma once
// The HRV spreadsheet export: the stored results of chosen records written as the
// "HRV Information" sheet of an .xlsx workbook (layout in HrvSheetLayout.h). The
// workbook is written beside the target under a temporary name (mode 0600) and
// renamed onto it only when complete, so a failed export leaves no partial file and
// an existing target as it was. Failures are reported (caption "Export"), with the
// file concerned; database failures are reported by the database.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "vireon/common/Reporter.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

// Per cent of the export done; called from the exporting thread.
using ExportProgress = std::function<void(int percent)>;

// The name the save dialog proposes.
inline constexpr const char* kSpreadsheetProposedName = "HRV Information.xlsx";

// Every stored record of each user, users in the given order and each user's
// records in stored order (newest first), from row 3 on. A user without records
// adds no row. Progress before record j of the m records of user u (of n users):
// trunc(j * (100 / n / m)) + (100 * u) / n.
bool ExportUsersToSpreadsheet(const std::filesystem::path& database, std::span<const UserRecord> users,
                              const std::filesystem::path& target, Reporter& reporter,
                              const ExportProgress& progress = {});

// The records with the given serial numbers, all the user's, in stored order
// (newest first, as the record list shows them). A serial number that is not one
// of the user's records is reported and nothing is written. Progress before each
// row: 100 * k / (number of records), k the rows written so far.
bool ExportRecordsToSpreadsheet(const std::filesystem::path& database, const UserRecord& user,
                                std::span<const int32_t> serials, const std::filesystem::path& target,
                                Reporter& reporter, const ExportProgress& progress = {});

}  // namespace vireon
