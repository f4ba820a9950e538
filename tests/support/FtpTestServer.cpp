#include "tests/support/FtpTestServer.h"

#include <chrono>

namespace vireon::test {

FtpTestServer::FtpTestServer(const std::string& user, const std::string& password,
                             const std::filesystem::path& folder, bool readOnly) {
    std::vector<std::string> argv = {
        VIREON_SYSTEM_PYTHON, VIREON_FTP_SERVER_SCRIPT, "--user", user, "--password", password,
        "--folder",           folder.string()};
    if (readOnly) argv.push_back("--read-only");
    process_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, ChildProcess::Input::Pipe);
    std::string line;
    if (!process_->Started() || !process_->ReadLine(line, std::chrono::seconds(20))) return;
    try {
        port_ = std::stoi(line);
    } catch (const std::exception&) {
        port_ = 0;
    }
}

FtpTestServer::~FtpTestServer() {
    if (!process_) return;
    process_->CloseInput();
    process_->Finish(std::chrono::seconds(5));
}

std::string FtpTestServer::Url() const { return "ftp://127.0.0.1:" + std::to_string(port_) + "/"; }

}  // namespace vireon::test
