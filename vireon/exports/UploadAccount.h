#pragma once
// Where and as whom an upload goes: the servers, tried in order, and the account
// name come from settings.json ("upload.servers", "upload.user"); the password
// comes from a file of its own in the data directory that only its owner may
// read, so it is never in the settings, on a command line or in a log.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/common/SystemSettings.h"

namespace vireon {

struct UploadAccount {
    std::vector<std::string> servers;  // URLs, e.g. "ftp://host/incoming/"
    std::string user;
    std::string password;
};

// The password file's name in the data directory.
inline constexpr const char* kUploadPasswordFileName = "upload-password";

// Why a password file was not read.
enum class PasswordFileStatus { Read, Missing, Unreadable, NotPrivate, Empty };

// The first line of `file` (without its line end) when it is a regular file of
// this user's own that no one else may read or change (mode 0600 or tighter).
PasswordFileStatus ReadPasswordFile(const std::filesystem::path& file, std::string& password);

// The account for an upload: the servers and the user from `settings` (read from
// `settingsFile`), the password from `passwordFile`. When something is missing or
// the password file is open to others, reports what to set or fix (caption
// "Attention", naming the file) and gives nothing.
std::optional<UploadAccount> LoadUploadAccount(const SystemSettings& settings,
                                               const std::filesystem::path& settingsFile,
                                               const std::filesystem::path& passwordFile, Reporter& reporter);

}  // namespace vireon
