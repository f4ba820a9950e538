#include "vireon/ecgfile/SignalFile.h"

#include <system_error>

#include "vireon/common/ProgramModule.h"
#include "vireon/ecgfile/SignalFileReaders.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// The readers' module, loaded on first use; nullptr with `error` set when it
// cannot be.
const SignalFileReaders* Readers(std::string& error) {
    using Entry = const SignalFileReaders* (*)();
    std::string why;
    const auto entry =
        reinterpret_cast<Entry>(ModuleEntry(kSignalFileReadersModule, kSignalFileReadersEntry, why));
    const SignalFileReaders* readers = entry ? entry() : nullptr;
    if (readers && readers->layout != kSignalFileReadersLayout)
        why = std::string("the module ") + kSignalFileReadersModule + " belongs to another version of Vireon";
    else if (readers)
        return readers;
    error = "cannot be read: " + why;
    return nullptr;
}

}  // namespace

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
    const SignalFileReaders* readers = Readers(error);
    if (!readers) return nullptr;
    error.clear();
    if (auto edf = readers->openEdf(path, error)) return edf;
    if (!error.empty()) return nullptr;
    if (auto other = readers->openBiosig(path, error)) return other;
    if (error.empty()) error = "is not an ECG recording (EDF, BDF, GDF or WFDB)";
    return nullptr;
}

}  // namespace vireon
