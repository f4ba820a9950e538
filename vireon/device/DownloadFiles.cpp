#include "vireon/device/DownloadFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "vireon/record/RawRecordFile.h"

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
    constexpr size_t kHeaderWords = sizeof(RawRecordHeader) / sizeof(float);
    bool ok = false;
    if (values.size() >= kHeaderWords) {
        // The recording's first 12 values are its header; it carries its own padding.
        RawRecordHeader header;
        std::memcpy(static_cast<void*>(&header), values.data(), sizeof header);
        ok = WriteRawRecordFile(file, header, values.subspan(kHeaderWords), 0) == FileStatus::Ok;
    } else {
        // Too short to hold a header: kept as received, so processing can say so.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (float v : values) {
            uint32_t bits;
            static_assert(sizeof bits == sizeof v);
            std::memcpy(&bits, &v, sizeof bits);
            const unsigned char le[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                         static_cast<unsigned char>(bits >> 16),
                                         static_cast<unsigned char>(bits >> 24)};
            out.write(reinterpret_cast<const char*>(le), 4);
        }
        ok = static_cast<bool>(out);
    }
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
