#pragma once
// The upload of a per-user database file to the support server with curl: each
// configured server is tried in order, first with a log-on check (the server must
// answer 230), then with the transfer (it must answer 226). The account goes to
// curl through its standard input ("--config -"), never on its command line, and
// curl's trace comes back through a pipe, so no secret is written to any file.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "vireon/exports/UploadAccount.h"

namespace vireon {

enum class UploadOutcome {
    Uploaded,        // a server accepted the log-on and confirmed the transfer
    Failed,          // no server did
    CurlNotStarted,  // the curl program could not be started
    Stopped,         // the stop flag ended it
};

struct UploadOptions {
    std::string curl = "curl";  // the program, looked up in PATH
    std::chrono::seconds logOnLimit{5};
    std::chrono::seconds connectLimit{60};
    std::chrono::seconds transferLimit{1200};
};

// The curl configuration line that carries the account: user = "NAME:PASSWORD",
// quoted as curl reads it.
std::string CurlUserConfig(const std::string& user, const std::string& password);

// Uploads `file` to the first server of `account` that takes it. `step` (may be
// empty) hears of each server tried (index from 0) before its log-on check.
// `file` is deleted when the upload ends, whatever the outcome.
UploadOutcome UploadFile(const UploadAccount& account, const std::filesystem::path& file,
                         const std::atomic<bool>& stop, const UploadOptions& options = {},
                         const std::function<void(size_t server)>& step = {});

}  // namespace vireon
