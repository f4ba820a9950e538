#pragma once
// The whole-database export: a consistent copy of the database file, taken through
// SQLite's online backup while other connections may be writing.
#include <ctime>
#include <filesystem>
#include <string>

#include "vireon/common/Reporter.h"
#include "vireon/storage/TransferProgress.h"

namespace vireon {

// The name the save dialog proposes: "HRV-%d-%.2d-%.2d" with the day's year, month, day.
std::string ProposedExportName(const std::tm& day);

// Copies the record database `database` onto `target`, with progress after each
// step. The copy is written under a temporary name beside the target with mode 0600
// and renamed onto it only when complete, so a failed export leaves an existing
// target as it was. Reports "Could not open the database ..." or "Could not save
// the database as ..." (caption "Error") with the file and the reason on failure,
// and "Export Vireon database completely." (caption "Export") on success. The
// target may not be the database itself.
bool ExportDatabase(const std::filesystem::path& database, const std::filesystem::path& target,
                    Reporter& reporter, const TransferProgress& progress = {});

}  // namespace vireon
