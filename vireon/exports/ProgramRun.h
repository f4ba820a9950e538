#pragma once
// Runs an outside program (curl) for an export: its standard input is a text given
// by the caller (so secrets travel through a pipe, never on the command line), its
// standard output is handed to the caller as it comes, its standard error is
// discarded. Every wait is bounded and a stop flag ends the run early.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vireon {

enum class ProgramRunStatus {
    NotStarted,  // the program could not be started (not found, not executable)
    Exited,      // it ended by itself; see the exit code
    TimedOut,    // it ran past the time limit and was killed
    Stopped,     // the stop flag was set and it was killed
};

struct ProgramRunResult {
    ProgramRunStatus status = ProgramRunStatus::NotStarted;
    int exitCode = -1;  // when Exited normally
};

// The argument list posix_spawn takes: the program's name, then `args`, then a null
// pointer. The strings live in `storage`, which must outlive the list.
std::vector<char*> SpawnArguments(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>& storage);

// Runs `program` (looked up in PATH when it has no folder) with `args`, writes
// `input` to its standard input and closes it, and passes its standard output to
// `onOutput`. Waits at most `limit`; checks `stop` several times a second.
ProgramRunResult RunProgramWithInput(const std::string& program, const std::vector<std::string>& args,
                                     std::string_view input, std::chrono::milliseconds limit,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(std::string_view)>& onOutput);

}  // namespace vireon
