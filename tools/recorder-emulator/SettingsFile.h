#pragma once
// --write-settings: gives an installation the recorder's access codes. Codes that
// are missing get fresh random values; everything else in the file stays as it is.
// A file that cannot be read as settings is refused and left untouched, so valid
// codes are never replaced because of a typing error elsewhere in the file.
#include <filesystem>
#include <string>

namespace vireon::emulator {

struct WriteSettingsResult {
    bool ok = false;
    bool written = false;  // false when nothing was missing (the file is untouched)
    std::string error;     // one line naming the file, when refused
};

WriteSettingsResult WriteAccessCodes(const std::filesystem::path& file);

}  // namespace vireon::emulator
