// The raw record parser refuses anything a recorder cannot have written: every
// word a whole number 0..4095, a calendar date and time of 2000..2099 in the
// header, at most one hour of samples. The reader checks the kind and size of a
// file before it reads a byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "vireon/common/PrivateFolder.h"
#include "vireon/record/RawRecordFile.h"

namespace {

namespace fs = std::filesystem;
using vireon::FileStatus;

// Grows the buffer with zero bytes up to the given word, then writes the float's bits low byte
// first, so it can both build a recording and overwrite one word of it.
void PutFloat(std::vector<unsigned char>& bytes, size_t word, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    if (bytes.size() < 4 * (word + 1)) bytes.resize(4 * (word + 1), 0);
    for (int b = 0; b < 4; ++b) bytes[4 * word + b] = static_cast<unsigned char>(bits >> (8 * b));
}

// Header words: scale code, -, month, day, hour, minute, heart rate, ST, SDNN, year-2000, -, -.
struct HeaderWords {
    // Defaults make the header date 2024/07/14 09:41; the year word counts from 2000.
    float month = 7, day = 14, hour = 9, minute = 41, year = 24;
};

// A valid five-minute recording's bytes with the given header date.
std::vector<unsigned char> Recording(const HeaderWords& h = {}, size_t samples = 37500) {
    std::vector<unsigned char> bytes;
    // Every header word is a whole number in 0..4095, as the parser requires of each word.
    const float header[12] = {3380, 0, h.month, h.day, h.hour, h.minute, 72, 655, 48, h.year, 0, 0};
    for (size_t i = 0; i < 12; ++i) PutFloat(bytes, i, header[i]);
    // Samples 1800 + (i * 37) % 600 stay in 1800..2399, whole and in range.
    for (size_t i = 0; i < samples; ++i) PutFloat(bytes, 12 + i, static_cast<float>(1800 + (i * 37) % 600));
    // 36 zero words follow the samples, so 37500 samples give a 37548-word file and 37500 input
    // words.
    for (size_t i = 0; i < 36; ++i) PutFloat(bytes, 12 + samples + i, 0.0f);
    return bytes;
}

struct ParseCase {
    const char* name;
    std::vector<unsigned char> bytes;
    FileStatus status;
    // The parser's problem text must contain this.
    const char* problem;  // part of the problem text; "" when none is expected
};

std::vector<ParseCase> ParseCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Takes a copy of the base recording and overwrites one word, so each case differs from a
    // valid file in one value only.
    auto with = [](size_t word, float v, std::vector<unsigned char> bytes = Recording()) {
        PutFloat(bytes, word, v);
        return bytes;
    };
    auto date = [](float month, float day, float hour, float minute, float year) {
        HeaderWords h;
        h.month = month;
        h.day = day;
        h.hour = hour;
        h.minute = minute;
        h.year = year;
        return Recording(h);
    };
    const std::vector<unsigned char> valid = Recording();
    // Doubled until at least 4000 bytes, long enough to pass the length check, so the refusal
    // comes from the first word's value.
    std::string text = "# Vireon\n\nVireon is a Linux desktop application for the Vireon 3.0 recorder.\n";
    while (text.size() < 4000) text += text;
    // Problem texts count words from 1: word 12 + 1000 is reported as value 1013, and the last
    // trailing word, 12 + 37500 + 35, as value 37548, so words after the samples are checked too.
    return {
        {"empty", {}, FileStatus::TooShort, ""},
        {"one byte", {0x41}, FileStatus::TooShort, ""},
        {"47 bytes", std::vector<unsigned char>(valid.begin(), valid.begin() + 47), FileStatus::TooShort, ""},
        {"NaN sample", with(12 + 1000, nan), FileStatus::NotRawRecord, "value 1013 of the file is nan"},
        {"infinite sample", with(12 + 5, -inf), FileStatus::NotRawRecord, "value 18 of the file is -inf"},
        {"fractional sample", with(12 + 7, 1800.5f), FileStatus::NotRawRecord,
         "value 20 of the file is 1800.5"},
        {"negative sample", with(12 + 9, -1.0f), FileStatus::NotRawRecord,
         "is -1, not a whole number from 0 to 4095"},
        {"sample 4096", with(12 + 11, 4096.0f), FileStatus::NotRawRecord, "value 24 of the file is 4096"},
        {"bad trailing word", with(12 + 37500 + 35, 5000.0f), FileStatus::NotRawRecord,
         "value 37548 of the file"},
        {"huge heart rate", with(6, 2147485647.0f), FileStatus::NotRawRecord,
         "value 7 of the file is 2.1474857e+09"},
        {"text file", std::vector<unsigned char>(text.begin(), text.end()), FileStatus::NotRawRecord,
         "value 1 of the file is"},
        {"month 0", date(0, 14, 9, 41, 24), FileStatus::NotRawRecord,
         "its date 2024/00/14 09:41 is not a date"},
        {"month 13", date(13, 14, 9, 41, 24), FileStatus::NotRawRecord, "2024/13/14"},
        {"day 0", date(7, 0, 9, 41, 24), FileStatus::NotRawRecord, "2024/07/00"},
        {"day 32", date(7, 32, 9, 41, 24), FileStatus::NotRawRecord, "2024/07/32"},
        {"April 31", date(4, 31, 9, 41, 24), FileStatus::NotRawRecord, "2024/04/31"},
        {"29 February of a common year", date(2, 29, 9, 41, 23), FileStatus::NotRawRecord, "2023/02/29"},
        {"hour 24", date(7, 14, 24, 41, 24), FileStatus::NotRawRecord, "2024/07/14 24:41"},
        {"minute 60", date(7, 14, 9, 60, 24), FileStatus::NotRawRecord, "2024/07/14 09:60"},
        {"year 2100", date(7, 14, 9, 41, 100), FileStatus::NotRawRecord, "2100/07/14"},
        {"one word past an hour", Recording({}, 450001), FileStatus::TooLong,
         "450001 samples, at most 450000"},
        // Accepted: the edges of every range.
        {"values 0 and 4095", with(13, 4095.0f, with(12, 0.0f)), FileStatus::Ok, ""},
        {"29 February of a leap year", date(2, 29, 0, 0, 24), FileStatus::Ok, ""},
        {"first minute of 2000", date(1, 1, 0, 0, 0), FileStatus::Ok, ""},
        {"last minute of 2099", date(12, 31, 23, 59, 99), FileStatus::Ok, ""},
        {"exactly one hour", Recording({}, 450000), FileStatus::Ok, ""},
    };
}

TEST(RawRecordParse, RefusesWhatNoRecorderWrites) {
    for (const ParseCase& c : ParseCases()) {
        vireon::RawRecord r;
        // A stale length shows that parsing always sets inputWords, even on refusal.
        r.inputWords = 99;
        const FileStatus status = vireon::ParseRawRecord(c.bytes, r);
        EXPECT_EQ(status, c.status) << c.name;
        // An empty expected text skips the problem check.
        if (*c.problem) {
            EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.name << ": " << r.problem;
        }
        if (status == FileStatus::Ok) {
            // 37548 words minus 48 gives 37500 input words for the default recording.
            EXPECT_EQ(r.inputWords, static_cast<int64_t>(c.bytes.size() / 4) - 48) << c.name;
            EXPECT_EQ(r.input.size(), static_cast<size_t>(r.inputWords)) << c.name;
            EXPECT_TRUE(r.problem.empty()) << c.name;
        } else {
            // No sample of a refused file is kept.
            EXPECT_TRUE(r.input.empty()) << c.name << ": nothing of a refused file is kept";
            EXPECT_LE(r.inputWords, 0) << c.name;
        }
    }
}

TEST(RawRecordParse, RefusalsReadAsOneLine) {
    vireon::RawRecord r;
    std::vector<unsigned char> bytes = Recording();
    // 0.25 is not whole; word 12 is reported as value 13.
    PutFloat(bytes, 12, 0.25f);
    ASSERT_EQ(vireon::ParseRawRecord(bytes, r), FileStatus::NotRawRecord);
    EXPECT_EQ(vireon::RawRecordRefusal(FileStatus::NotRawRecord, r),
              "is not a raw recording (value 13 of the file is 0.25, not a whole number from 0 to 4095)");
    ASSERT_EQ(vireon::ParseRawRecord(Recording({}, 450001), r), FileStatus::TooLong);
    EXPECT_EQ(vireon::RawRecordRefusal(FileStatus::TooLong, r),
              "is longer than one hour (450001 samples, at most 450000)");
    // These two texts do not draw on the record's problem string.
    EXPECT_EQ(vireon::RawRecordRefusal(FileStatus::TooShort, r), "is too short for one five-minute block");
    EXPECT_EQ(vireon::RawRecordRefusal(FileStatus::NotRegularFile, r), "is not a regular file");
}

class RawRecordReadTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops each test before its body when the folder has no path.
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
    vireon::PrivateFolder dir_{"vireon-raw"};
};

TEST_F(RawRecordReadTest, FileKindAndSizeAreCheckedBeforeReading) {
    // A FIFO with no writer: refused at once, never waited on.
    const fs::path fifo = dir_.Path() / "fifo";
    // A FIFO with no writer would block a plain open or read, so it must be refused from its kind
    // alone.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 200 MB of zeros, sparse: refused by its size, nothing of it is read.
    const fs::path big = dir_.Path() / "big";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // 200 << 20 bytes is 52428800 words; minus 48 gives the 52428752 samples in the problem
        // text below.
        ASSERT_EQ(::ftruncate(fd, off_t{200} << 20), 0);
        ::close(fd);
    }
    struct Case {
        fs::path file;
        FileStatus status;
    };
    const Case cases[] = {
        {fifo, FileStatus::NotRegularFile},
        {"/dev/null", FileStatus::NotRegularFile},
        {dir_.Path(), FileStatus::CannotOpen},
        {dir_.Path() / "missing", FileStatus::CannotOpen},
        {big, FileStatus::TooLong},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        vireon::RawRecord r;
        EXPECT_EQ(vireon::ReadRawRecordFile(c.file, r), c.status) << c.file;
        // Two seconds is far less than blocking on the FIFO or reading 200 MB would take, so a
        // slow case shows the reader touched the file's contents.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.file;
        EXPECT_TRUE(r.input.empty()) << c.file;
    }
    vireon::RawRecord r;
    ASSERT_EQ(vireon::ReadRawRecordFile(big, r), FileStatus::TooLong);
    EXPECT_EQ(r.problem, "52428752 samples, at most 450000");
}

TEST_F(RawRecordReadTest, ReadingIsParsingTheWholeFile) {
    std::vector<unsigned char> bytes = Recording({}, 37510);
    // 37510 samples plus the header and trailing words: the extra byte cannot make a word and is
    // dropped.
    bytes.push_back(0x7f);  // a partial word at the end is not read
    const fs::path file = dir_.Path() / "ECG File 1";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    vireon::RawRecord fromFile, fromBytes;
    ASSERT_EQ(vireon::ReadRawRecordFile(file, fromFile), FileStatus::Ok);
    ASSERT_EQ(vireon::ParseRawRecord(bytes, fromBytes), FileStatus::Ok);
    EXPECT_EQ(fromFile.inputWords, 37510);
    EXPECT_EQ(fromFile.input, fromBytes.input);
    // Reading a file must give exactly what parsing its bytes gives, header included.
    EXPECT_EQ(std::memcmp(&fromFile.header, &fromBytes.header, sizeof fromFile.header), 0);
}

// Every real recording of the repository is accepted and carries the header its
// manifest describes: 2020/01/01 08:00, the segment's heart rate and SDNN.
TEST(RawRecordRealFiles, AreAcceptedWithTheirHeaders) {
    // Each manifest row names one recording and the heart rate and SDNN its header must carry.
    std::ifstream manifest(fs::path(VIREON_TEST_DATA) / "mitdb" / "MANIFEST.tsv");
    ASSERT_TRUE(manifest);
    std::string line;
    std::getline(manifest, line);  // titles
    size_t checked = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, record, start, lead, beats;
        float hr = 0, sdnn = 0;
        // Seven whitespace-separated fields; only the name, heart rate and SDNN are checked.
        ASSERT_TRUE(fields >> name >> record >> start >> lead >> beats >> hr >> sdnn) << line;
        std::vector<fs::path> copies = {fs::path(VIREON_TEST_DATA) / "mitdb" / name};
        // A recording is checked again when a copy also sits in the samples folder.
        if (fs::exists(fs::path(VIREON_SAMPLES) / name)) copies.push_back(fs::path(VIREON_SAMPLES) / name);
        for (const fs::path& file : copies) {
            vireon::RawRecord r;
            ASSERT_EQ(vireon::ReadRawRecordFile(file, r), FileStatus::Ok) << file << ": " << r.problem;
            EXPECT_EQ(r.inputWords, 37500) << file;
            const vireon::RawRecordHeader& h = r.header;
            EXPECT_EQ(h.scaleCode, 3380.0f) << file;
            EXPECT_EQ(h.year, 20.0f) << file;
            EXPECT_EQ(h.month, 1.0f) << file;
            EXPECT_EQ(h.day, 1.0f) << file;
            EXPECT_EQ(h.hour, 8.0f) << file;
            EXPECT_EQ(h.minute, 0.0f) << file;
            EXPECT_EQ(h.heartRate, hr) << file;
            EXPECT_EQ(h.stLevel, 655.0f) << file;
            EXPECT_EQ(h.sdnn, sdnn) << file;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15u) << "twelve test recordings and the three samples";
}

}  // namespace
