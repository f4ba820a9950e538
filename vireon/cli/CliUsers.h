#pragma once
// Users named on the command line.
#include <cstdint>
#include <filesystem>
#include <string>

#include "vireon/common/Reporter.h"

namespace vireon::cli {

// The serial number of the user with ID `id` in `database`; ends the program with
// a message when the database cannot be read or holds no such user.
int32_t FindOwner(const std::filesystem::path& database, const std::string& id, Reporter& reporter);

}  // namespace vireon::cli
