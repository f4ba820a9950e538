#include "vireon/common/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace vireon {

namespace {

namespace fs = std::filesystem;

// Where an installed program finds its modules, relative to the folder of the
// program (set by the build).
#ifndef VIREON_MODULE_RELATIVE_DIR
#define VIREON_MODULE_RELATIVE_DIR "../lib/vireon"
#endif

std::string LastLoadError() {
    const char* why = dlerror();
    return why ? why : "unknown error";
}

// The places a module is looked for, in order: the bare name, which the dynamic
// loader looks up in the program's run path, then the installed place.
std::vector<std::string> Candidates(const std::string& fileName) {
    std::vector<std::string> candidates = {fileName};
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        candidates.push_back(
            (self.parent_path() / VIREON_MODULE_RELATIVE_DIR / fileName).lexically_normal().string());
    return candidates;
}

void* Open(const std::string& fileName, std::string& error) {
    const std::vector<std::string> candidates = Candidates(fileName);
    const std::string notFound = fileName + ": cannot open shared object file";
    std::string problem;
    for (const std::string& candidate : candidates) {
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        const std::string why = LastLoadError();
        std::error_code ec;
        // A module that exists but does not load (a library it needs is missing, or
        // it is damaged) says why; a missing one is only named when found nowhere.
        const bool exists = candidate == fileName ? why.rfind(notFound, 0) != 0 : fs::exists(candidate, ec);
        if (exists && problem.empty()) problem = why;
    }
    error = "the module " + fileName + " could not be loaded: " +
            (problem.empty() ? "it is not installed (looked for " + candidates.back() + ")" : problem);
    return nullptr;
}

}  // namespace

void* ModuleEntry(const std::string& fileName, const char* entry, std::string& error) {
    static std::mutex lock;
    static std::map<std::string, void*> loaded;
    std::lock_guard guard(lock);
    void*& handle = loaded[fileName];
    if (!handle) handle = Open(fileName, error);
    if (!handle) return nullptr;
    dlerror();
    void* address = dlsym(handle, entry);
    if (!address) error = "the module " + fileName + " has no function " + entry;
    return address;
}

}  // namespace vireon
