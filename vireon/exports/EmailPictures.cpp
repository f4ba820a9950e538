#include "vireon/exports/EmailPictures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "vireon/common/MessageCaptions.h"
#include "vireon/exports/ProgramRun.h"

extern char** environ;

namespace vireon {

namespace fs = std::filesystem;

namespace {

// xdg-email returns once the composer is up; a program that hangs is given up on.
constexpr std::chrono::minutes kMailProgramLimit{10};

// Runs `program` with `args`, its standard streams on /dev/null (a composer it
// starts must not hold a pipe of ours), and waits for it. The exit code, or
// nothing when it could not be started; -1 when it died or ran past the limit.
std::optional<int> RunAndWait(const std::string& program, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> storage;
    std::vector<char*> argp = SpawnArguments(program, args, storage);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argp.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;

    const auto deadline = std::chrono::steady_clock::now() + kMailProgramLimit;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::vector<std::string> EmailArguments(std::string_view subject, std::span<const fs::path> attachments) {
    std::vector<std::string> args{"--subject", std::string(subject)};
    for (const fs::path& file : attachments) {
        args.emplace_back("--attach");
        args.push_back(file.string());
    }
    return args;
}

std::vector<fs::path> FolderFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

MailStatus MailFolderFiles(const fs::path& folder, Reporter& reporter, const std::string& program) {
    const std::vector<fs::path> files = FolderFiles(folder);
    MailStatus status = MailStatus::NoFiles;
    if (!files.empty()) {
        const std::optional<int> exitCode = RunAndWait(program, EmailArguments(kEmailSubject, files));
        if (!exitCode) {
            status = MailStatus::NotStarted;
            reporter.Report(kCaptionAttention,
                            "The pictures could not be e-mailed: " + program +
                                " could not be started (it comes with the package xdg-utils).",
                            ReportIcon::Warning);
        } else if (*exitCode != 0) {
            status = MailStatus::Failed;
            reporter.Report(kCaptionAttention,
                            "The mail program could not be opened (" + program + " ended with code " +
                                std::to_string(*exitCode) + ").",
                            ReportIcon::Warning);
        } else {
            status = MailStatus::Opened;
        }
    }
    std::error_code ignored;
    for (const fs::path& file : files) fs::remove(file, ignored);
    fs::remove(folder, ignored);
    return status;
}

}  // namespace vireon
