#pragma once
// The whole-database export: a plain byte copy of the database file, made while no
// connection is open on it.
#include <ctime>
#include <filesystem>
#include <string>

#include "vireon/common/Reporter.h"
#include "vireon/storage/TransferProgress.h"

namespace vireon {

// The name the save dialog proposes: "HRV-%d-%.2d-%.2d" with the day's year, month, day.
std::string ProposedExportName(const std::tm& day);

// Copies `database` onto `target`, replacing it, with progress after each chunk.
// Reports "Could not open the database!" or "Could not save the database" (caption
// "Error") on failure, removing a partial copy, and "Export Vireon database
// completely." (caption "Export") on success. The target may not be the database
// itself.
bool ExportDatabase(const std::filesystem::path& database, const std::filesystem::path& target, Reporter& reporter,
                    const TransferProgress& progress = {});

}  // namespace vireon
