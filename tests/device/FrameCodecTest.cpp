#include "vireon/device/FrameCodec.h"

#include <random>

#include <gtest/gtest.h>

namespace vireon {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FrameCodec, CommandFrameCarriesCheckByteEndMarkerAndThreeZeros) {
    const Bytes command{'u', 'A', 'B'};
    EXPECT_EQ(BuildCommandFrame(command), (Bytes{0xFF, 'u', 'A', 'B', static_cast<uint8_t>('u' ^ 'A' ^ 'B'), 0xFE, 0, 0, 0}));
    EXPECT_EQ(BuildCommandFrame(Bytes{0x60}), (Bytes{0xFF, 0x60, 0x60, 0xFE, 0, 0, 0}));
}

TEST(FrameCodec, BlockNumbersAreSplitIntoSixBitHalves) {
    EXPECT_EQ(BlockCommand(4095), (Bytes{'s', 0x3F, 0x3F}));
    EXPECT_EQ(BlockCommand(64), (Bytes{'s', 0x01, 0x00}));
    EXPECT_EQ(BlockCommand(0), (Bytes{'s', 0x00, 0x00}));
}

struct ReplyCase {
    const char* name;
    Bytes collected;
    bool sawEnd;
    ReplyStatus status;
    Bytes payload;
};

TEST(FrameCodec, RepliesAreJudgedByMarkerLengthAndCheckByte) {
    const ReplyCase cases[] = {
        {"payload q", {0xFF, 'q', 'q'}, true, ReplyStatus::Ok, {'q'}},
        {"three bytes", {0xFF, 1, 2, 3, 0}, true, ReplyStatus::Ok, {1, 2, 3}},
        {"start and end only", {0xFF}, true, ReplyStatus::DataError, {}},
        {"nothing", {}, false, ReplyStatus::NoResponse, {}},
        {"no end marker", {0xFF, 'q', 'q'}, false, ReplyStatus::DataError, {}},
        {"no start marker", {0x00, 'q', 'q'}, true, ReplyStatus::DataError, {}},
        {"wrong check", {0xFF, 'q', 'p'}, true, ReplyStatus::DataError, {}},
        {"two bytes", {0xFF, 'q'}, true, ReplyStatus::DataError, {}},
    };
    for (const ReplyCase& c : cases) {
        Bytes payload{9, 9};
        EXPECT_EQ(ParseReply(c.collected, c.sawEnd, payload), c.status) << c.name;
        if (c.status == ReplyStatus::Ok) {
            EXPECT_EQ(payload, c.payload) << c.name;
        }
    }
}

TEST(FrameCodec, BlockDataEndsAtTheFirst0x40) {
    EXPECT_EQ(DecodeBlockValues(Bytes{1, 2, 3, 4}), (std::vector<float>{66, 196}));
    // 0x40 at index 7: seven data bytes, three values.
    const Bytes stopped{0, 1, 0, 2, 0, 3, 9, 0x40, 5, 5};
    EXPECT_EQ(DecodeBlockValues(stopped), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(DecodeBlockValues(Bytes{0x3F, 0x3F, 7}), (std::vector<float>{4095}));
    EXPECT_TRUE(DecodeBlockValues(Bytes{0x40, 1, 2}).empty());
    EXPECT_TRUE(DecodeBlockValues(Bytes{}).empty());
}

TEST(FrameCodec, ParametersAreBytePairsAndAtMostTen) {
    Bytes payload;
    for (int i = 0; i < 12; ++i) payload.insert(payload.end(), {static_cast<uint8_t>(i), 1});
    payload.push_back(7);  // an odd byte at the end carries no value
    const auto values = ParseParameters(payload);
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[9], 9 * 64 + 1);
    const auto named = NameParameters(std::vector<int>{25, 2, 0, 24, 80, 10});
    EXPECT_EQ(named.totalBlocks, 25);
    EXPECT_EQ(named.recordCount, 2);
    EXPECT_EQ(named.firstBlockLength, 24);
    EXPECT_EQ(named.otherBlockLength, 80);
    EXPECT_EQ(named.blocksPerRecord, 10);
    EXPECT_EQ(NameParameters(std::vector<int>{5}).blocksPerRecord, 0);
}

TEST(FrameCodec, SerialTextStopsAtZeroAndTenCharacters) {
    EXPECT_EQ(ParseSerialText(Bytes{'A', 'B', 0, 'C'}), "AB");
    EXPECT_EQ(ParseSerialText(Bytes(15, 'x')), std::string(10, 'x'));
    EXPECT_EQ(ParseSerialText(Bytes{}), "");
}

TEST(FrameCodec, OnlyKnownRecorderModelsAreAccepted) {
    for (int b = 0; b < 256; ++b) {
        const bool known = b == 1 || b == 3 || b == 0x20 || b == 0x21 || b == 0x32 || b == 0x33;
        EXPECT_EQ(IsAcceptedInfoByte(static_cast<uint8_t>(b)), known) << b;
    }
}

TEST(FrameCodec, MalformedBytesNeverGiveMoreThanTheyHold) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        Bytes payload;
        const ReplyStatus status = ParseReply(bytes, rng() % 2 == 0, payload);
        if (status == ReplyStatus::Ok) {
            EXPECT_EQ(payload.size() + 2, bytes.size());
        }
        EXPECT_LE(DecodeBlockValues(bytes).size(), bytes.size() / 2);
        EXPECT_LE(ParseParameters(bytes).size(), 10u);
        EXPECT_LE(ParseSerialText(bytes).size(), 10u);
    }
}

}  // namespace
}  // namespace vireon
