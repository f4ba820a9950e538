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

// The folders the dynamic loader searches for the program's own libraries
// (LD_LIBRARY_PATH, the program's run path, the system's folders). They are
// searched here by full path: a bare name given to dlopen would be looked up in
// the run path of whatever calls dlopen, which under the sanitizers is their
// runtime library, not the program.
std::vector<fs::path> LibraryFolders() {
    std::vector<fs::path> folders;
    void* self = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!self || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size == 0) return folders;
    std::vector<Dl_serinfo> buffer(size.dls_size / sizeof(Dl_serinfo) + 1);
    Dl_serinfo* info = buffer.data();
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFO, info) != 0) return folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        if (info->dls_serpath[i].dls_name && *info->dls_serpath[i].dls_name)
            folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

// The places a module is looked for, in order: the program's library folders (the
// build tree sets its run path to the modules' folder), then the installed place
// relative to the program.
std::vector<std::string> Candidates(const std::string& fileName) {
    std::vector<std::string> candidates;
    for (const fs::path& folder : LibraryFolders()) candidates.push_back((folder / fileName).string());
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        candidates.push_back(
            (self.parent_path() / VIREON_MODULE_RELATIVE_DIR / fileName).lexically_normal().string());
    return candidates;
}

void* Open(const std::string& fileName, std::string& error) {
    const std::vector<std::string> candidates = Candidates(fileName);
    std::string problem;
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        if (!fs::exists(candidate, ec)) continue;
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        // A module that exists but does not load (a library it needs is missing, or
        // it is damaged) says why.
        if (problem.empty()) problem = LastLoadError();
    }
    error = "the module " + fileName + " could not be loaded: " +
            (problem.empty() ? "it is not installed (looked for " +
                                   (candidates.empty() ? fileName : candidates.back()) + ")"
                             : problem);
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
