#pragma once
// The raw record file a download writes: little-endian float32 words, a 12-word
// header, then the recorder's samples at 125 per second. Only the first 48 bytes
// are read as the header; the signal input is the run of l = bytes/4 - 48 words
// right after it, so the last 36 words of a file are never read.
//
// Every word of a recorder's file is a whole number 0..4095 (one 12-bit value)
// and the header's date and time are a calendar date of this century; a file
// that breaks either rule is not a raw recording and is refused whole.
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
    float stLevel = 0;  // 655 is the zero level
    float sdnn = 0;
    float year = 0;    // year minus 2000
    float word10 = 0;  // not read
    float word11 = 0;  // not read
};
static_assert(sizeof(RawRecordHeader) == 48);

enum class FileStatus {
    Ok,
    CannotOpen,
    TooShort,
    ReadError,
    WriteError,
    NotRegularFile,  // a folder, FIFO, device or socket where a file was expected
    NotRawRecord,    // a word or the header date breaks the raw record rules
    TooLong,         // longer than the longest recording the pipeline accepts
};

// The longest recording accepted: one hour at 125 samples per second (twelve
// five-minute blocks). The library can tell at most 10000 beats apart, and its
// beat list would fill within about 2.4 hours at a resting heart rate.
inline constexpr int64_t kMaxRawInputWords = 450000;
// The largest raw record file: header, kMaxRawInputWords samples, the 36 trailing
// words and a partial word.
inline constexpr int64_t kMaxRawRecordBytes = (kMaxRawInputWords + 48) * 4 + 3;

// A short English text for a status ("cannot be opened", ...), for messages.
const char* FileStatusText(FileStatus status);

struct RawRecord {
    RawRecordHeader header;
    int64_t inputWords = 0;    // l; negative for a file shorter than 48 words
    std::vector<float> input;  // the l input words (empty when l <= 0)
    std::string problem;       // why the bytes were refused ("value 13 of the file is nan, ...")
};

// Parses the bytes of a raw record file; touches nothing but `out`. TooShort when
// they cannot hold the 48-byte header, TooLong beyond kMaxRawRecordBytes,
// NotRawRecord when a word is not a whole number 0..4095 or the header's date is
// not a calendar date (year 2000..2099); `problem` then says which. A valid header
// with fewer than 48 words in all gives Ok and a negative `inputWords`.
FileStatus ParseRawRecord(std::span<const unsigned char> bytes, RawRecord& out);

// Reads a raw record file as a whole and parses it. The file is opened without
// waiting (a FIFO is refused, never waited on) and its size is checked before
// anything is read: CannotOpen for a missing file or a folder, NotRegularFile for
// any other kind of file, TooLong for a file larger than kMaxRawRecordBytes, then
// the statuses of ParseRawRecord.
FileStatus ReadRawRecordFile(const std::filesystem::path& file, RawRecord& out);

// The refusal of a raw record file in words, for a message that names the file
// first: "is not a raw recording (value 7 of the file is 2147483648, ...)".
std::string RawRecordRefusal(FileStatus status, const RawRecord& record);

// The bytes of a raw record file: header, samples and `padding` trailing zero
// words (a recorder's file ends with 36 words that are never read).
std::vector<unsigned char> EncodeRawRecord(const RawRecordHeader& header, std::span<const float> samples,
                                           size_t padding = 36);

// Writes the bytes of EncodeRawRecord as a whole.
FileStatus WriteRawRecordFile(const std::filesystem::path& file, const RawRecordHeader& header,
                              std::span<const float> samples, size_t padding = 36);

}  // namespace vireon
