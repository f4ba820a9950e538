#pragma once
// Starts a program with an argument list (no shell) and waits for it to end.
#include <string>
#include <vector>

namespace vireon {

// Starts argv[0] (looked up in PATH when it names no folder) with the rest of
// `argv` as its arguments, sharing this process's standard streams and
// environment, and waits without a time limit until it has ended. False, with
// the reason in `problem`, when it could not be started.
bool RunAndWait(const std::vector<std::string>& argv, std::string& problem);

}  // namespace vireon
