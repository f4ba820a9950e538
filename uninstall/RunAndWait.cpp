#include "uninstall/RunAndWait.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vireon {

bool RunAndWait(const std::vector<std::string>& argv, std::string& problem) {
    if (argv.empty() || argv.front().empty()) {
        problem = "no command to run";
        return false;
    }
    std::vector<std::string> args = argv;  // posix_spawnp takes non-const texts
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, pointers.front(), nullptr, nullptr, pointers.data(), environ);
    if (error != 0) {
        problem = std::strerror(error);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;  // ECHILD: nothing left to wait for
    }
    return true;
}

}  // namespace vireon
