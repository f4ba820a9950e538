#pragma once
// What the module of the file readers offers the program: its two ways of opening
// a standard ECG file. The module ("vireon-ecgfile-readers.so") links EDFlib and
// libbiosig, which the rest of the program never loads unless a file is opened.
#include <filesystem>
#include <memory>
#include <string>

#include "vireon/ecgfile/SignalFile.h"

namespace vireon {

// Opens an EDF(+)/BDF(+) file; nullptr when EDFlib does not take it (`error` says
// why when the file is one of these formats but broken).
std::unique_ptr<SignalFile> OpenEdfFile(const std::filesystem::path& file, std::string& error);
// Opens any file libbiosig reads; nullptr when it does not.
std::unique_ptr<SignalFile> OpenBiosigFile(const std::filesystem::path& file, std::string& error);

using OpenSignalFileFunction = std::unique_ptr<SignalFile> (*)(const std::filesystem::path&, std::string&);

struct SignalFileReaders {
    // Changes whenever this table or SignalFile changes, so that a module of another
    // build is refused rather than called.
    int layout = 0;
    OpenSignalFileFunction openEdf = nullptr;
    OpenSignalFileFunction openBiosig = nullptr;
};

inline constexpr int kSignalFileReadersLayout = 1;
inline constexpr char kSignalFileReadersModule[] = "vireon-ecgfile-readers.so";
inline constexpr char kSignalFileReadersEntry[] = "VireonSignalFileReaders";

}  // namespace vireon
