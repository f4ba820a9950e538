#include "vireon/exports/Upload.h"

#include <system_error>
#include <vector>

#include "vireon/exports/FtpTrace.h"
#include "vireon/exports/ProgramRun.h"

namespace vireon {

namespace {

constexpr int kReplyLoggedOn = 230;
constexpr int kReplyTransferComplete = 226;
// A little time beyond curl's own limit before it is killed.
constexpr std::chrono::seconds kGrace{10};

// Deletes the file when the upload ends, on every path.
class RemoveAtEnd {
public:
    explicit RemoveAtEnd(std::filesystem::path file) : file_(std::move(file)) {}
    ~RemoveAtEnd() {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    RemoveAtEnd(const RemoveAtEnd&) = delete;
    RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;

private:
    std::filesystem::path file_;
};

struct CurlStep {
    ProgramRunStatus status;
    bool sawReply;  // the reply looked for came
};

// One run of curl with the account on standard input and the trace on standard
// output; whether the trace holds the reply `code`.
CurlStep RunCurl(const UploadOptions& options, std::vector<std::string> args, const std::string& config,
                 std::chrono::seconds limit, const std::atomic<bool>& stop, int code) {
    // -q first: no ~/.curlrc; then the trace to standard output, the response body away.
    std::vector<std::string> all{"-q", "--silent", "--trace-ascii", "-", "--output", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--config", "-"});
    FtpTraceScanner trace;
    const ProgramRunResult run = RunProgramWithInput(options.curl, all, config, limit + kGrace, stop,
                                                     [&trace](std::string_view bytes) { trace.Feed(bytes); });
    return {run.status, trace.SawReply(code)};
}

}  // namespace

std::string CurlUserConfig(const std::string& user, const std::string& password) {
    std::string quoted;
    for (const char c : user + ":" + password) {
        switch (c) {
            case '\\':
                quoted += "\\\\";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\v':
                quoted += "\\v";
                break;
            default:
                quoted += c;
        }
    }
    return "user = \"" + quoted + "\"\n";
}

UploadOutcome UploadFile(const UploadAccount& account, const std::filesystem::path& file,
                         const std::atomic<bool>& stop, const UploadOptions& options,
                         const std::function<void(size_t server)>& step) {
    RemoveAtEnd removeFile(file);
    const std::string config = CurlUserConfig(account.user, account.password);
    const std::string logOnLimit = std::to_string(options.logOnLimit.count());
    const std::string connectLimit = std::to_string(options.connectLimit.count());
    const std::string transferLimit = std::to_string(options.transferLimit.count());
    for (size_t i = 0; i < account.servers.size(); ++i) {
        if (stop.load()) return UploadOutcome::Stopped;
        if (step) step(i);
        const std::string& url = account.servers[i];
        const CurlStep logOn = RunCurl(options, {"--max-time", logOnLimit, "--url", url}, config,
                                       options.logOnLimit, stop, kReplyLoggedOn);
        if (logOn.status == ProgramRunStatus::NotStarted) return UploadOutcome::CurlNotStarted;
        if (logOn.status == ProgramRunStatus::Stopped) return UploadOutcome::Stopped;
        if (!logOn.sawReply) continue;
        const CurlStep transfer = RunCurl(options,
                                          {"--connect-timeout", connectLimit, "--max-time", transferLimit,
                                           "--upload-file", file.string(), "--url", url},
                                          config, options.transferLimit, stop, kReplyTransferComplete);
        if (transfer.status == ProgramRunStatus::NotStarted) return UploadOutcome::CurlNotStarted;
        if (transfer.status == ProgramRunStatus::Stopped) return UploadOutcome::Stopped;
        if (transfer.sawReply) return UploadOutcome::Uploaded;
    }
    return UploadOutcome::Failed;
}

}  // namespace vireon
