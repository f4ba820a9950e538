#include "vireon/exports/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

extern char** environ;

namespace vireon {

namespace {

using Clock = std::chrono::steady_clock;

// The two ends of a pipe, closed when the object ends.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read_ = fds[0];
            write_ = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Made() const { return read_ >= 0; }
    int Read() const { return read_; }
    int Write() const { return write_; }
    void CloseRead() { Close(read_); }
    void CloseWrite() { Close(write_); }

private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int read_ = -1;
    int write_ = -1;
};

// posix_spawn's file actions, destroyed at the end of the scope.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Writes all of `text` to a pipe whose reader may already be gone: SIGPIPE is
// held back for this thread and a pending one is taken away, so a program that
// ends early cannot end ours.
void WriteAll(int fd, std::string_view text) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool broken = false;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = errno == EPIPE;
            break;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    if (broken) {
        const timespec noWait{0, 0};
        while (::sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Waits for the child to end; kills it first when `kill` is set.
int Reap(pid_t pid, bool kill) {
    if (kill) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::vector<char*> SpawnArguments(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>& storage) {
    storage.assign(1, program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& arg : storage) argp.push_back(arg.data());
    argp.push_back(nullptr);
    return argp;
}

ProgramRunResult RunProgramWithInput(const std::string& program, const std::vector<std::string>& args,
                                     std::string_view input, std::chrono::milliseconds limit,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(std::string_view)>& onOutput) {
    ProgramRunResult result;
    Pipe in;
    Pipe out;
    if (!in.Made() || !out.Made()) return result;

    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.Get(), in.Read(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.Get(), out.Write(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> storage;
    std::vector<char*> argp = SpawnArguments(program, args, storage);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, program.c_str(), actions.Get(), nullptr, argp.data(), environ) != 0)
        return result;
    in.CloseRead();
    out.CloseWrite();

    WriteAll(in.Write(), input);
    in.CloseWrite();

    const auto deadline = Clock::now() + limit;
    char buffer[8192];
    bool outputOpen = true;
    while (outputOpen) {
        if (stop.load()) {
            Reap(pid, true);
            result.status = ProgramRunStatus::Stopped;
            return result;
        }
        if (Clock::now() >= deadline) {
            Reap(pid, true);
            result.status = ProgramRunStatus::TimedOut;
            return result;
        }
        pollfd fd{out.Read(), POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        const ssize_t n = ::read(out.Read(), buffer, sizeof buffer);
        if (n > 0) {
            if (onOutput) onOutput(std::string_view(buffer, static_cast<size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            outputOpen = false;
        }
    }
    // The output is closed: the program is ending (or closed it early); wait the
    // rest of the time for it.
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.status = ProgramRunStatus::Exited;
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return result;
        }
        if (done < 0 && errno != EINTR) {
            result.status = ProgramRunStatus::Exited;
            return result;
        }
        if (stop.load() || Clock::now() >= deadline) {
            Reap(pid, true);
            result.status = stop.load() ? ProgramRunStatus::Stopped : ProgramRunStatus::TimedOut;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vireon
