// Raw record files: header, input length l = words - 48, little-endian words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/record/RawRecordFile.h"

namespace {

namespace fs = std::filesystem;

// Writes test bytes directly, so files can hold content the writer itself would never produce.
class RawRecordFileTest : public ::testing::Test {
protected:
    fs::path WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
        const auto path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    vireon::test::TempFolder folder_{"vireon-raw"};
    const fs::path dir_ = folder_.Path();
};

// Only the named header words are set; word1, word10 and word11 keep their defaults.
vireon::RawRecordHeader SampleHeader() {
    vireon::RawRecordHeader h;
    h.scaleCode = 3380;
    h.month = 7;
    h.day = 14;
    h.hour = 9;
    h.minute = 41;
    h.heartRate = 72;
    h.stLevel = 655;
    h.sdnn = 48;
    h.year = 24;
    return h;
}

// Builds the 12 header words as 48 bytes, each float's bits low byte first, in file order.
std::vector<unsigned char> HeaderBytes() {
    const vireon::RawRecordHeader h = SampleHeader();
    const float words[12] = {h.scaleCode, h.word1,   h.month, h.day,  h.hour,   h.minute,
                             h.heartRate, h.stLevel, h.sdnn,  h.year, h.word10, h.word11};
    std::vector<unsigned char> bytes;
    for (float w : words) {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    return bytes;
}

TEST_F(RawRecordFileTest, WriteThenReadKeepsHeaderAndSamples) {
    std::vector<float> samples;
    for (int i = 0; i < 500; ++i) samples.push_back(static_cast<float>(1800 + i % 300));
    const auto path = dir_ / "ECG File 1";
    ASSERT_EQ(vireon::WriteRawRecordFile(path, SampleHeader(), samples), vireon::FileStatus::Ok);
    // 12 header words, 500 samples and 36 words after them, at 4 bytes each: 2192 bytes.
    EXPECT_EQ(fs::file_size(path), 4u * (12 + 500 + 36));

    vireon::RawRecord r;
    ASSERT_EQ(vireon::ReadRawRecordFile(path, r), vireon::FileStatus::Ok);
    EXPECT_EQ(r.header.scaleCode, 3380.0f);
    EXPECT_EQ(r.header.month, 7.0f);
    EXPECT_EQ(r.header.day, 14.0f);
    EXPECT_EQ(r.header.hour, 9.0f);
    EXPECT_EQ(r.header.minute, 41.0f);
    EXPECT_EQ(r.header.heartRate, 72.0f);
    EXPECT_EQ(r.header.stLevel, 655.0f);
    EXPECT_EQ(r.header.sdnn, 48.0f);
    EXPECT_EQ(r.header.year, 24.0f);
    // 548 words in the file minus 48 gives 500 input words, exactly the samples written.
    EXPECT_EQ(r.inputWords, 500);
    EXPECT_EQ(r.input, samples);
}

TEST_F(RawRecordFileTest, RecorderSizedFileGivesItsInputWords) {
    // 37629 floats: l = 37629 - 48 = 37581; the last 36 words are never read.
    std::vector<float> samples(37629 - 12);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 4096);
    const auto path = dir_ / "ECG File 2";
    ASSERT_EQ(vireon::WriteRawRecordFile(path, SampleHeader(), samples, 0), vireon::FileStatus::Ok);
    vireon::RawRecord r;
    ASSERT_EQ(vireon::ReadRawRecordFile(path, r), vireon::FileStatus::Ok);
    EXPECT_EQ(r.inputWords, 37581);
    ASSERT_EQ(r.input.size(), 37581u);
    // samples[37580] is the 37581st sample, the last word the reader keeps.
    EXPECT_EQ(r.input.back(), samples[37580]);
}

TEST_F(RawRecordFileTest, WordsAreLittleEndian) {
    // A header, then 1.0f (0x3f800000) as bytes 00 00 80 3f.
    std::vector<unsigned char> bytes = HeaderBytes();
    // 12 header words plus 49 sample words make 61 words in all.
    for (int k = 0; k < 49; ++k) bytes.insert(bytes.end(), {0x00, 0x00, 0x80, 0x3f});
    vireon::RawRecord r;
    ASSERT_EQ(vireon::ReadRawRecordFile(WriteBytes("le", bytes), r), vireon::FileStatus::Ok);
    EXPECT_EQ(r.inputWords, 13);  // 61 words - 48
    ASSERT_EQ(r.input.size(), 13u);
    EXPECT_EQ(r.input[0], 1.0f);
}

struct LengthCase {
    size_t bytes;
    vireon::FileStatus status;
    int64_t inputWords;
};

class RawRecordLength : public RawRecordFileTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RawRecordLength, ShortFiles) {
    // A valid header as far as the file reaches, zero words after it.
    const auto c = GetParam();
    std::vector<unsigned char> bytes = HeaderBytes();
    // resize cuts the header short or pads it with zero bytes up to the case's size.
    bytes.resize(c.bytes, 0);
    vireon::RawRecord r;
    EXPECT_EQ(vireon::ReadRawRecordFile(WriteBytes("short", bytes), r), c.status);
    if (c.status == vireon::FileStatus::Ok) {
        EXPECT_EQ(r.inputWords, c.inputWords);
        // A zero or negative input length leaves no samples to read.
        EXPECT_TRUE(r.input.empty());
    }
}

// Under 48 bytes is refused; from 48 bytes on, the input length is whole words minus 48 and may be
// negative: 48 bytes = 12 words gives -36, and 195 bytes = 48 words plus 3 bytes gives 0.
INSTANTIATE_TEST_SUITE_P(Sizes, RawRecordLength,
                         ::testing::Values(LengthCase{0, vireon::FileStatus::TooShort, 0},
                                           LengthCase{47, vireon::FileStatus::TooShort, 0},
                                           LengthCase{48, vireon::FileStatus::Ok, -36},   // header only
                                           LengthCase{191, vireon::FileStatus::Ok, -1},   // 47 words
                                           LengthCase{192, vireon::FileStatus::Ok, 0},    // 48 words
                                           LengthCase{195, vireon::FileStatus::Ok, 0}));  // partial word

TEST_F(RawRecordFileTest, MissingFileOrDirectoryCannotBeOpened) {
    vireon::RawRecord r;
    EXPECT_EQ(vireon::ReadRawRecordFile(dir_ / "none", r), vireon::FileStatus::CannotOpen);
    // A directory is reported like a missing file, not read.
    EXPECT_EQ(vireon::ReadRawRecordFile(dir_, r), vireon::FileStatus::CannotOpen);
    EXPECT_EQ(vireon::WriteRawRecordFile(dir_ / "no" / "such" / "dir", SampleHeader(), {}),
              vireon::FileStatus::CannotOpen);
    EXPECT_STREQ(vireon::FileStatusText(vireon::FileStatus::CannotOpen), "cannot be opened");
}

TEST(RawRecordSamples, CommittedSamplesHoldFiveMinutes) {
    for (const char* name : {"mitdb-100-000", "mitdb-105-000", "mitdb-203-000"}) {
        vireon::RawRecord r;
        ASSERT_EQ(vireon::ReadRawRecordFile(fs::path(VIREON_SAMPLES) / name, r), vireon::FileStatus::Ok)
            << name;
        // Each sample file holds 37500 input words.
        EXPECT_EQ(r.inputWords, 37500) << name;
        EXPECT_EQ(r.header.scaleCode, 3380.0f) << name;
        EXPECT_EQ(r.header.stLevel, 655.0f) << name;
        EXPECT_EQ(r.header.year, 20.0f) << name;
    }
}

}  // namespace
