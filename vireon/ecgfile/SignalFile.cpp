#include "vireon/ecgfile/SignalFile.h"

#include <system_error>

#include "vireon/ecgfile/SignalFileLock.h"

namespace vireon {

namespace fs = std::filesystem;

std::mutex& SignalFileLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<SignalFile> SignalFile::Open(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::path path = file;
    // A WFDB record may be named without its ".hea".
    if (!fs::exists(path, ec) && fs::exists(fs::path(path.string() + ".hea"), ec)) path += ".hea";
    if (fs::is_directory(path, ec)) {
        error = "is a folder, not a recording";
        return nullptr;
    }
    if (!fs::is_regular_file(path, ec)) {
        error = fs::exists(path, ec) ? "is not a regular file" : "cannot be opened";
        return nullptr;
    }
    error.clear();
    if (auto edf = OpenEdfFile(path, error)) return edf;
    if (!error.empty()) return nullptr;
    if (auto other = OpenBiosigFile(path, error)) return other;
    if (error.empty()) error = "is not an ECG recording (EDF, BDF, GDF or WFDB)";
    return nullptr;
}

}  // namespace vireon
