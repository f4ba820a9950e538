#include "vireon/device/FrameCodec.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace vireon {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FrameCodec, CommandFrameCarriesCheckByteEndMarkerAndThreeZeros) {
    const Bytes command{'u', 'A', 'B'};
    EXPECT_EQ(BuildCommandFrame(command),
              (Bytes{0xFF, 'u', 'A', 'B', static_cast<uint8_t>('u' ^ 'A' ^ 'B'), 0xFE, 0, 0, 0}));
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

struct CollectCase {
    const char* name;
    std::vector<Bytes> pieces;  // as the reads deliver them
    size_t lastUsed;            // bytes of the last piece taken
    bool sawEnd;
    ReplyStatus status;
    Bytes payload;
};

TEST(FrameCodec, RepliesAreCollectedUpToTheEndMarkerHoweverTheBytesArrive) {
    const CollectCase cases[] = {
        {"one read", {{0xFF, 'q', 'q', 0xFE}}, 4, true, ReplyStatus::Ok, {'q'}},
        {"byte by byte", {{0xFF}, {'q'}, {'q'}, {0xFE}}, 1, true, ReplyStatus::Ok, {'q'}},
        {"bytes after the end are left",
         {{0xFF, 1, 1}, {0xFE, 0xFF, 2, 2, 0xFE}},
         1,
         true,
         ReplyStatus::Ok,
         {1}},
        {"end marker alone", {{0xFE, 0xFF, 1, 1}}, 1, true, ReplyStatus::NoResponse, {}},
        {"no end marker", {{0xFF, 'q', 'q'}}, 3, false, ReplyStatus::DataError, {}},
        {"nothing", {}, 0, false, ReplyStatus::NoResponse, {}},
    };
    for (const CollectCase& c : cases) {
        ReplyCollector reply;
        size_t used = 0;
        for (const Bytes& piece : c.pieces) used = reply.Add(piece);
        EXPECT_EQ(used, c.lastUsed) << c.name;
        EXPECT_EQ(reply.SawEnd(), c.sawEnd) << c.name;
        Bytes payload{9};
        int length = -1;
        EXPECT_EQ(reply.Finish(payload, length), c.status) << c.name;
        if (c.status == ReplyStatus::Ok) {
            EXPECT_EQ(payload, c.payload) << c.name;
            EXPECT_EQ(length, static_cast<int>(c.payload.size())) << c.name;
        }
    }
}

TEST(FrameCodec, LongRepliesKeepTheirLengthButOnlyTheFirstPayloadBytes) {
    // 2500 payload bytes fit the collection; the payload keeps 2000 of them.
    Bytes payload(2500);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 0x40);
    Bytes frame(payload.size() + 3);
    frame.front() = 0xFF;
    std::copy(payload.begin(), payload.end(), frame.begin() + 1);
    frame[payload.size() + 1] = CheckByte(payload);
    frame.back() = 0xFE;
    ReplyCollector reply;
    EXPECT_EQ(reply.Add(frame), frame.size());
    Bytes kept;
    int length = 0;
    ASSERT_EQ(reply.Finish(kept, length), ReplyStatus::Ok);
    EXPECT_EQ(length, 2500);
    EXPECT_EQ(kept, Bytes(payload.begin(), payload.begin() + kPayloadCapacity));

    // Beyond 10000 bytes the rest is dropped, so the check byte no longer matches.
    ReplyCollector flood;
    const Bytes many(kCollectCapacity + 5, 0x01);
    EXPECT_EQ(flood.Add(many), many.size());
    EXPECT_EQ(flood.Collected().size(), kCollectCapacity);
    EXPECT_FALSE(flood.SawEnd());
    EXPECT_EQ(flood.Add(Bytes{0xFE}), 1u);
    EXPECT_EQ(flood.Finish(kept, length), ReplyStatus::DataError);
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
