/*
 * Runs one child program with its standard output and error captured through pipes, and its
 * standard input taken from /dev/null or from a pipe the parent holds. The constructor builds the
 * whole environment and argument list before fork, so the child only redirects descriptors and
 * calls execve. Pump is the only reader: ReadLine, WaitForError and Finish call it in a loop and
 * buffer the bytes into out_ and err_ until their condition holds or their deadline passes. A pipe
 * descriptor set to -1 marks that pipe's end of file. Finish drains both pipes before reaping the
 * child, and the destructor kills and reaps any child still running.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

// The test process's own environment, which is copied into the child's environment.
extern char** environ;

namespace vireon::test {

namespace {

using Clock = std::chrono::steady_clock;

// Setting fd to -1 makes a second call do nothing, and -1 is what the other methods read as closed
// or at end of file.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A program's path through PATH, as a shell would find it; names with a folder
// are kept as they are.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    // When PATH is unset, only these two folders are searched.
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The loop uses <= so that the entry after the last colon is also tried; for "/a:/b" the
    // candidates are "/a/name" and then "/b/name".
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    // When nothing matches, the name is returned unchanged, so execve fails and the child exits
    // with 127.
    return name;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The result is clamped at 0 because a negative timeout would make poll wait without limit.
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           Input input) {
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> environment;
    // Each inherited variable is kept unless an entry in env has the same name; with env
    // {"HOME=/t"}, the inherited HOME is dropped and "HOME=/t" is appended after the loop.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : env) replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // envp and argp point into the strings of environment and args, so those vectors must stay
    // alive until execve, which they do because they live for the whole constructor.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    // execve does not search PATH, so the program path is resolved here.
    if (!args.empty()) args[0] = FindProgram(args[0]);
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC closes every pipe end the child did not dup2 when it execs. If any step fails, the
    // constructor returns with pid_ still -1, so Started() is false.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    int inPipe[2] = {-1, -1};
    if (input == Input::Pipe && ::pipe2(inPipe, O_CLOEXEC) != 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        return;
    }
    const int devNull = input == Input::Null ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        // With Input::Pipe, devNull is -1, so only this line sets the child's stdin.
        if (inPipe[0] >= 0) ::dup2(inPipe[0], STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes the child's ends of the pipes; while it still held the write ends, read
    // would never return 0 after the child exits.
    if (devNull >= 0) ::close(devNull);
    if (inPipe[0] >= 0) ::close(inPipe[0]);
    // inFd_ is -1 unless Input::Pipe was given.
    inFd_ = inPipe[1];
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // When fork fails, every descriptor is released, and Started() reports false.
    if (pid_ < 0) {
        CloseFd(inFd_);
        CloseFd(outFd_);
        CloseFd(errFd_);
    }
}

ChildProcess::~ChildProcess() {
    // The destructor closes input, then kills and reaps the child, and only then closes the read
    // ends.
    CloseFd(inFd_);
    KillAndReap();
    CloseFd(outFd_);
    CloseFd(errFd_);
}

void ChildProcess::KillAndReap() {
    // A pid_ of zero or less covers a child that never started and one that was already reaped.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool ChildProcess::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Text already buffered by earlier calls is found at once, even with a zero timeout.
    while (err_.find(text) == std::string::npos) {
        // errFd_ below zero means standard error reached end of file, so no more text can come.
        if (errFd_ < 0 || Clock::now() >= deadline) return false;
        Pump(MillisecondsLeft(deadline));
    }
    return true;
}

// This returns false once the child has been reaped or if it never started.
bool ChildProcess::Signal(int sig) { return pid_ > 0 && ::kill(pid_, sig) == 0; }

void ChildProcess::CloseInput() { CloseFd(inFd_); }

// Waits up to timeoutMs for output on either pipe and appends what came.
void ChildProcess::Pump(int timeoutMs) {
    // poll ignores entries with a negative fd, so a pipe that has already closed stays inactive.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // A timeout, an error or an interruption reads nothing this round, and the caller's loop tries
    // again.
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    std::string* targets[2] = {&out_, &err_};
    int* owners[2] = {&outFd_, &errFd_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also trigger a read, so end of file is seen as a read that returns
        // 0.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        // Each call makes at most one read of up to 4096 bytes per pipe, and callers loop for the
        // rest.
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            targets[i]->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            CloseFd(*owners[i]);
    }
}

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Lines end at '\n' only. A last line with no newline is never returned here, but Finish
        // still places it in out.
        const size_t newline = out_.find('\n');
        if (newline != std::string::npos) {
            line = out_.substr(0, newline);
            out_.erase(0, newline + 1);
            return true;
        }
        // When output has ended and no full line is buffered, no line can come, so the call
        // returns false.
        if (outFd_ < 0 || Clock::now() >= deadline) return false;
        Pump(MillisecondsLeft(deadline));
    }
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    ProcessResult result;
    while ((outFd_ >= 0 || errFd_ >= 0) && Clock::now() < deadline) Pump(MillisecondsLeft(deadline));
    while (pid_ > 0) {
        int status = 0;
        // WNOHANG with a 10 ms sleep lets the loop check the deadline instead of blocking in
        // waitpid.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child ended by a signal leaves exitCode at -1.
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
            break;
        }
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            // On a timeout the child is killed, so the result has timedOut true and exitCode -1.
            KillAndReap();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.out = std::move(out_);
    result.err = std::move(err_);
    // The buffers are cleared after the move so they are in a known empty state.
    out_.clear();
    err_.clear();
    return result;
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds timeout) {
    ChildProcess child(argv, env);
    // A child that could not start gives a default result: exitCode -1, timedOut false and empty
    // output.
    if (!child.Started()) return {};
    return child.Finish(timeout);
}

}  // namespace vireon::test
