#include "vireon/device/DownloadFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "vireon/common/LittleEndian.h"
#include "vireon/record/WholeFile.h"

namespace vireon {

namespace fs = std::filesystem;

fs::path MakeDownloadFolder(const fs::path& directory) {
    std::string pattern = (directory / "download-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700
    return pattern;
}

fs::path DownloadFilePath(const fs::path& directory, int number) {
    return directory / ("ECG File " + std::to_string(number));
}

bool WriteDownloadFile(const fs::path& file, std::span<const float> values) {
    // The values as received, header and padding included; a recording too short to
    // hold a header is kept as it is too, so processing can say so.
    const bool ok = WriteWholeFile(file, le::EncodeFloats(values)) == FileStatus::Ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(file, ec);
    }
    return ok;
}

void DownloadList::Add(const fs::path& file) {
    if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
}

void DownloadList::DeleteFiles() {
    for (const fs::path& file : files_) {
        std::error_code ec;
        fs::remove(file, ec);
    }
    files_.clear();
}

}  // namespace vireon
