#pragma once
// An FTP server on loopback for the upload tests (tests/support/ftp_test_server.py
// run with the system's Python and its pyftpdlib): one account with a home
// folder, on a free port, stopped when the object ends.
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace vireon::test {

class FtpTestServer {
public:
    // Starts serving `folder` to `user` with `password`; a read-only account may
    // log on and list but not store files.
    FtpTestServer(const std::string& user, const std::string& password, const std::filesystem::path& folder,
                  bool readOnly = false);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    // "ftp://127.0.0.1:<port>/".
    std::string Url() const;

private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

}  // namespace vireon::test
