#include "vireon/common/LittleEndian.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace vireon {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(LittleEndian, IntegersAreWrittenLowestByteFirst) {
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {1, {0x01, 0x00, 0x00, 0x00}},
        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {std::numeric_limits<int32_t>::min(), {0x00, 0x00, 0x00, 0x80}},
        {std::numeric_limits<int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(le::EncodeInts(std::vector<int32_t>{c.value}), c.bytes) << c.value;
        EXPECT_EQ(le::DecodeInts(c.bytes), std::vector<int32_t>{c.value}) << c.value;
        EXPECT_EQ(le::IntAt(c.bytes, 0), c.value) << c.value;
        Bytes appended{0xAA};
        le::AppendInt(appended, c.value);
        EXPECT_EQ(Bytes(appended.begin() + 1, appended.end()), c.bytes) << c.value;
    }
}

TEST(LittleEndian, FloatsKeepEveryBitOfTheirSinglePrecisionForm) {
    const float quietNan = std::bit_cast<float>(uint32_t{0x7FC00001});
    struct Case {
        float value;
        Bytes bytes;
    };
    const Case cases[] = {
        {1.0f, {0x00, 0x00, 0x80, 0x3F}},
        {-0.0f, {0x00, 0x00, 0x00, 0x80}},
        {4095.0f, {0x00, 0xF0, 0x7F, 0x45}},
        {std::numeric_limits<float>::infinity(), {0x00, 0x00, 0x80, 0x7F}},
        {quietNan, {0x01, 0x00, 0xC0, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(le::EncodeFloats(std::vector<float>{c.value}), c.bytes);
        const std::vector<float> back = le::DecodeFloats(c.bytes);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(std::bit_cast<uint32_t>(back[0]), std::bit_cast<uint32_t>(c.value));
        EXPECT_EQ(std::bit_cast<uint32_t>(le::FloatAt(c.bytes, 0)), std::bit_cast<uint32_t>(c.value));
        Bytes placed(4);
        le::EncodeFloatsInto(std::vector<float>{c.value}, placed.data());
        EXPECT_EQ(placed, c.bytes);
    }
}

TEST(LittleEndian, OnlyWholeWordsAreReadAndMissingWordsReadAsZero) {
    const Bytes seven = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(le::DecodeInts(seven), std::vector<int32_t>{1});
    EXPECT_EQ(le::DecodeFloats(seven).size(), 1u);
    EXPECT_EQ(le::IntAt(seven, 0), 1);
    EXPECT_EQ(le::IntAt(seven, 1), 0);  // cut short
    EXPECT_EQ(le::FloatAt(seven, 5), 0.0f);
    EXPECT_TRUE(le::DecodeInts({}).empty());
    EXPECT_TRUE(le::EncodeFloats({}).empty());
}

TEST(LittleEndian, ArraysKeepTheirOrder) {
    const std::vector<int32_t> words = {7, -7, 65536, 0};
    const Bytes bytes = le::EncodeInts(words);
    ASSERT_EQ(bytes.size(), 16u);
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(le::LoadInt(bytes.data() + 4 * i), words[i]) << i;
    EXPECT_EQ(le::DecodeInts(bytes), words);

    std::vector<float> out(2);
    const Bytes floats = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40};
    le::DecodeFloatsInto(floats.data(), out);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 2.0f}));
}

}  // namespace
}  // namespace vireon
