#include "vireon/device/StreamDecoder.h"

#include <random>

#include <gtest/gtest.h>

namespace vireon {
namespace {

using Bytes = std::vector<uint8_t>;

struct Recorded : StreamEvents {
    struct Record {
        int number;
        std::vector<float> values;
    };
    std::vector<int> headers;
    std::vector<Record> records;
    std::vector<std::pair<int, int>> progress;
    void OnHeader(int count) override { headers.push_back(count); }
    void OnRecord(int number, std::span<const float> values) override {
        records.push_back({number, std::vector<float>(values.begin(), values.end())});
    }
    void OnProgress(int percent, int finished) override { progress.emplace_back(percent, finished); }
};

// Marker, header with the given record count, then the stream bytes.
Bytes Transfer(int recordCount, const Bytes& stream) {
    Bytes bytes{0x00,
                0x00,
                0xFF,
                0x00,
                0x00,
                static_cast<uint8_t>(recordCount >> 6),
                static_cast<uint8_t>(recordCount & 0x3F)};
    for (uint8_t b : stream) bytes.push_back(b);
    return bytes;
}

TEST(StreamDecoder, HeaderCountUsesTheLowSixBitsOfItsLastTwoBytes) {
    const uint8_t header[4] = {0x00, 0x00, 0x41, 0x42};
    EXPECT_EQ(StreamDecoder::HeaderRecordCount(header), 66);
    Recorded events;
    StreamDecoder decoder(events);
    decoder.Feed(Bytes{0x12, 0x00, 0xFF, 0x7F, 0x7F, 0x41, 0x42});
    EXPECT_EQ(decoder.State(), StreamDecoder::Phase::Stream);
    EXPECT_EQ(events.headers, std::vector<int>{66});
    EXPECT_EQ(decoder.PercentStep(), 66 * 37629 / 100);
}

TEST(StreamDecoder, RecordIsDeliveredOnTheFirstSeparator) {
    Recorded events;
    StreamDecoder decoder(events);
    decoder.Feed(Transfer(1, {0x01, 0x02, 0xFF}));
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].number, 1);
    EXPECT_EQ(events.records[0].values, std::vector<float>{66});
    decoder.Feed(Bytes{0xFF});
    EXPECT_EQ(events.records.size(), 1u);
    EXPECT_FALSE(decoder.Complete());
}

TEST(StreamDecoder, SingleSeparatorDeliversAndTheRecordGoesOn) {
    Recorded events;
    StreamDecoder decoder(events);
    // value 66, one separator (position 3), then a data byte at even position 4 is a low
    // half: it pairs with the remembered high half 0x01.
    decoder.Feed(Transfer(1, {0x01, 0x02, 0xFF, 0x03, 0x00, 0x05, 0xFF, 0xFF}));
    ASSERT_EQ(events.records.size(), 2u);
    EXPECT_EQ(events.records[0].values, std::vector<float>{66});
    EXPECT_EQ(events.records[1].number, 1);
    EXPECT_EQ(events.records[1].values, (std::vector<float>{66, 67, 5}));
}

TEST(StreamDecoder, OddSeparatorCountShiftsThePairingOfTheNextRecord) {
    Recorded events;
    StreamDecoder decoder(events);
    // Three separators after record 1 (positions 3..5): record 2 starts at even position 6,
    // so its first byte is a low half paired with the stale high half 0x01.
    decoder.Feed(Transfer(2, {0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x04, 0x05, 0x06, 0xFF}));
    ASSERT_EQ(events.records.size(), 2u);
    EXPECT_EQ(events.records[1].number, 2);
    EXPECT_EQ(events.records[1].values, (std::vector<float>{1 * 64 + 4, 5 * 64 + 6}));
}

TEST(StreamDecoder, RecordsOf80000ValuesAreDiscarded) {
    for (size_t count : {79999u, 80000u, 80001u}) {
        Recorded events;
        StreamDecoder decoder(events);
        Bytes stream;
        for (size_t i = 0; i < count; ++i) stream.insert(stream.end(), {0x01, 0x01});
        stream.insert(stream.end(), 5, 0xFF);
        decoder.Feed(Transfer(1, stream));
        EXPECT_TRUE(decoder.Complete()) << count;
        if (count < 80000) {
            ASSERT_EQ(events.records.size(), 1u);
            EXPECT_EQ(events.records[0].values.size(), count);
        } else {
            EXPECT_TRUE(events.records.empty()) << count;
        }
    }
}

TEST(StreamDecoder, FiveSeparatorsEndTheTransferAndLeaveTheRest) {
    Recorded events;
    StreamDecoder decoder(events);
    const Bytes bytes = Transfer(1, {0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x08});
    const size_t used = decoder.Feed(bytes);
    EXPECT_TRUE(decoder.Complete());
    EXPECT_EQ(used, bytes.size() - 2);
    // The odd last data byte formed no value.
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].values, std::vector<float>{66});
    EXPECT_EQ(decoder.Feed(Bytes{1, 2}), 0u);
}

TEST(StreamDecoder, ProgressStepsFollowTheRecordCount) {
    // Three records: one per cent every 3 * 37629 / 100 = 1128 values.
    Recorded events;
    StreamDecoder decoder(events);
    Bytes stream;
    for (int i = 0; i < 1128 * 2; ++i) stream.insert(stream.end(), {0x00, 0x01});
    decoder.Feed(Transfer(3, stream));
    EXPECT_EQ(decoder.PercentStep(), 1128);
    EXPECT_EQ(events.progress, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
}

TEST(StreamDecoder, NoProgressWithARecordCountOfZero) {
    Recorded events;
    StreamDecoder decoder(events);
    Bytes stream;
    for (int i = 0; i < 5000; ++i) stream.insert(stream.end(), {0x00, 0x01});
    decoder.Feed(Transfer(0, stream));
    EXPECT_EQ(decoder.PercentStep(), 0);
    EXPECT_TRUE(events.progress.empty());
}

TEST(StreamDecoder, ArbitraryBytesKeepRecordsWithinTheLimit) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        Recorded events;
        StreamDecoder decoder(events);
        Bytes bytes(rng() % 4000);
        for (auto& b : bytes) b = rng() % 5 == 0 ? 0xFF : static_cast<uint8_t>(rng());
        size_t fed = 0;
        while (fed < bytes.size() && !decoder.Complete()) {
            const size_t n = std::min<size_t>(1 + rng() % 50, bytes.size() - fed);
            EXPECT_LE(decoder.Feed({bytes.data() + fed, n}), n);
            fed += n;
        }
        for (const auto& r : events.records) {
            EXPECT_LT(r.values.size(), kMaxRecordValues);
            for (float v : r.values) EXPECT_LE(v, 4095.0f);
        }
    }
}

}  // namespace
}  // namespace vireon
