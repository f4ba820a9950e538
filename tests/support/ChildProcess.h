#pragma once
// A child program run by a test or a benchmark: its standard output and error are
// captured through pipes, every wait is bounded, and the destructor kills and reaps a
// child that is still running, so no test can leave a process behind or hang on one.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vireon::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the child was killed or did not end in time
    bool timedOut = false;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Standard input of the child: /dev/null, or a pipe the test holds open until
    // CloseInput (or the end of the test process), for servers that live as long.
    enum class Input { Null, Pipe };

    // Starts `argv` with the environment of the test plus `env` ("NAME=VALUE",
    // replacing a variable of the same name). A program named without a folder is
    // looked up in PATH, as a shell would.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 Input input = Input::Null);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    // Reads standard output up to the first newline; false when none came in time.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

    // Reads standard error until it holds `text`; false when it did not come in time.
    bool WaitForError(const std::string& text, std::chrono::milliseconds timeout);

    // Sends `sig` to the child while it runs.
    bool Signal(int sig);

    // Closes the child's standard input pipe (Input::Pipe): it reads its end.
    void CloseInput();

    // Collects the output until the child ends; kills it when `timeout` passes first.
    ProcessResult Finish(std::chrono::milliseconds timeout);

private:
    void Pump(int timeoutMs);
    void KillAndReap();

    pid_t pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
};

// Runs a program to its end, bounded by `timeout`.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds timeout);

}  // namespace vireon::test
