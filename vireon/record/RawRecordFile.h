#pragma once
// The raw record file a download writes: little-endian float32 words, a 12-word
// header, then the recorder's samples at 125 per second. Only the first 48 bytes
// are read as the header; the signal input is the run of l = bytes/4 - 48 words
// right after it, so the last 36 words of a file are never read.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vireon {

struct RawRecordHeader {
    float scaleCode = 0;  // 3380 selects the ST divisor 600, any other value 400
    float word1 = 0;      // not read
    float month = 0;
    float day = 0;
    float hour = 0;
    float minute = 0;
    float heartRate = 0;
    float stLevel = 0;    // 655 is the zero level
    float sdnn = 0;
    float year = 0;       // year minus 2000
    float word10 = 0;     // not read
    float word11 = 0;     // not read
};
static_assert(sizeof(RawRecordHeader) == 48);

enum class FileStatus { Ok, CannotOpen, TooShort, ReadError, WriteError };

// A short English text for a status ("cannot be opened", ...), for messages.
const char* FileStatusText(FileStatus status);

struct RawRecord {
    RawRecordHeader header;
    int64_t inputWords = 0;    // l; negative for a file shorter than 48 words
    std::vector<float> input;  // the l input words (empty when l <= 0)
};

// Reads a raw record file as a whole. CannotOpen when it cannot be opened,
// TooShort when it is shorter than the 48-byte header.
FileStatus ReadRawRecordFile(const std::filesystem::path& file, RawRecord& out);

// Writes header, samples and `padding` trailing zero words (a recorder's file ends
// with 36 words that are never read).
FileStatus WriteRawRecordFile(const std::filesystem::path& file, const RawRecordHeader& header,
                              std::span<const float> samples, size_t padding = 36);

}  // namespace vireon
