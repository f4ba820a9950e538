#pragma once
// Small helpers around the record database that commands and panes share.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "vireon/common/Reporter.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

// The serial number of the first user (in list order) with this ID in the database
// file; nothing when there is none or the file cannot be read (reported).
std::optional<int32_t> FindUserSerial(const std::filesystem::path& database, const std::string& id,
                                      Reporter& reporter);

// Fills createddate "%.2d/%.2d/%d" (day, month, year) and createdtime
// "%.2d:%.2d:%.2d" from the given local time, or from now.
void StampUserCreation(UserRecord& user, const std::tm& local);
void StampUserCreation(UserRecord& user);

}  // namespace vireon
