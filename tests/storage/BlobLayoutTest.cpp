// The byte layout of every blob column of a stored record, read straight from the
// file, and the conversions of the blob codec.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "StorageTestSupport.h"
#include "vireon/storage/RecordBlobs.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

// Stores one record built from generated arrays in a new database file. Each test reads one blob
// column raw from that file, found by the record's serial number, and checks it slot by slot.
class BlobLayout : public ::testing::Test {
protected:
    void SetUp() override {
        arrays = MakeArrays(3, 120, 75000, 256);
        entry = MakeEntry(dir.Path(), "rec", 1, arrays, 3);
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        ASSERT_TRUE(db.InsertRecord(entry));
        // InsertRecord assigns the serial number; a positive value means a row was written.
        ASSERT_GT(entry.serialno, 0);
    }
    // Returns the raw bytes of one column and fails the test if the column is NULL.
    std::vector<unsigned char> Column(const char* name) {
        const RawColumn c = ReadColumn(file, name, entry.serialno);
        EXPECT_FALSE(c.isNull) << name;
        return c.bytes;
    }

    TempDataHome dir;
    std::filesystem::path file = dir / "db.db";
    CollectingReporter reporter;
    RecordArrays arrays;
    RecordEntry entry;
};

// 40 bytes are ten 4-byte float slots. The four integer settings are stored as floats after the
// six band limits.
TEST_F(BlobLayout, ConfigIsTenSlotsWithTheIntegersAsFloatsInStoredOrder) {
    const auto b = Column("config");
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(FloatSlot(b, 0), entry.config.VLF1);
    EXPECT_EQ(FloatSlot(b, 1), entry.config.VLF2);
    EXPECT_EQ(FloatSlot(b, 2), entry.config.LF1);
    EXPECT_EQ(FloatSlot(b, 3), entry.config.LF2);
    EXPECT_EQ(FloatSlot(b, 4), entry.config.HF1);
    EXPECT_EQ(FloatSlot(b, 5), entry.config.HF2);
    EXPECT_EQ(FloatSlot(b, 6), 12.0f);   // AROrder
    EXPECT_EQ(FloatSlot(b, 7), 2.0f);    // Method
    EXPECT_EQ(FloatSlot(b, 8), 253.0f);  // Lamda
    EXPECT_EQ(FloatSlot(b, 9), 1.5f);    // RS
}

// 224 bytes are 56 float slots. Slots 0 to 45 copy value[0] to value[45]. Slots 46 to 53 hold
// values 46 to 53 in another order (slot 46 holds value[51]). Slot 54 holds N and slot 55 holds
// value[58], so values 54 to 57 are not stored.
TEST_F(BlobLayout, HrvIs56SlotsWithoutTheSpectrumReferences) {
    const auto b = Column("hrv");
    ASSERT_EQ(b.size(), 224u);
    for (size_t j = 0; j <= 45; ++j) EXPECT_EQ(FloatSlot(b, j), entry.hrv.value[j]) << j;
    const std::pair<size_t, int> moved[] = {{46, 51}, {47, 50}, {48, 52}, {49, 53},
                                            {50, 47}, {51, 46}, {52, 48}, {53, 49}};
    for (const auto& [slot, value] : moved) EXPECT_EQ(FloatSlot(b, slot), entry.hrv.value[value]) << slot;
    EXPECT_EQ(FloatSlot(b, 54), 256.0f);  // N as a float
    EXPECT_EQ(FloatSlot(b, 55), entry.hrv.value[58]);
}

// 24 bytes are six float slots: three reserved, then gain, interval count and first beat.
TEST_F(BlobLayout, SettingHoldsReservedGainCountAndFirstBeat) {
    const auto b = Column("setting");
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(FloatSlot(b, 0), 7.0f);
    EXPECT_EQ(FloatSlot(b, 1), -8.0f);
    EXPECT_EQ(FloatSlot(b, 2), 9.0f);
    EXPECT_EQ(FloatSlot(b, 3), 1.25f);
    EXPECT_EQ(FloatSlot(b, 4), 120.0f);
    EXPECT_EQ(FloatSlot(b, 5), 126.0f);
}

// 80 bytes are 20 integer slots: the ten featureD values, then the ten featureC values.
TEST_F(BlobLayout, FeatureIsFeatureDThenFeatureC) {
    const auto b = Column("feature");
    ASSERT_EQ(b.size(), 80u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(IntSlot(b, i), entry.featureD[i]);
        EXPECT_EQ(IntSlot(b, 10 + i), entry.featureC[i]);
    }
}

// 1600 bytes are 400 integer slots: the 200 beatB values, then the 200 beatA values.
TEST_F(BlobLayout, BeatIsBeatBThenBeatA) {
    const auto b = Column("beat");
    ASSERT_EQ(b.size(), 1600u);
    for (size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(IntSlot(b, i), entry.beatB[i]);
        EXPECT_EQ(IntSlot(b, 200 + i), entry.beatA[i]);
    }
}

// ecg and trend are the raw bytes of their arrays. graphic is every spectrum joined in order: 16 ×
// 128 bytes, or 512 floats. qrs holds one word per interval, negated when its type is 0.
TEST_F(BlobLayout, BulkyColumnsAreTheDerivedFilesAndQrsIsSigned) {
    EXPECT_EQ(Column("ecg"), FloatBytes(arrays.ecg));
    EXPECT_EQ(Column("trend"), IntBytes(arrays.trend));
    std::vector<float> spectra;
    for (const auto& s : arrays.spectra) spectra.insert(spectra.end(), s.begin(), s.end());
    const auto graphic = Column("graphic");
    EXPECT_EQ(graphic.size(), 16u * 128);
    EXPECT_EQ(graphic, FloatBytes(spectra));
    std::vector<int32_t> signedWords;
    for (size_t i = 0; i < arrays.intervals.size(); ++i)
        signedWords.push_back(arrays.types[i] ? arrays.intervals[i] : -arrays.intervals[i]);
    EXPECT_EQ(Column("qrs"), IntBytes(signedWords));
}

// Traced: intervals {200, 210, 0} with types {1, 0, 1} give {200, -210, 0}. A zero interval stays
// 0 with either sign.
TEST(BlobQrs, PairsBecomeSignedWords) {
    TempDataHome dir;
    CollectingReporter reporter;
    RecordArrays a = MakeArrays(0, 0, 100, 0);
    a.intervals = {200, 210, 0};
    a.types = {1, 0, 1};
    RecordEntry e = MakeEntry(dir.Path(), "q", 1, a, 0);
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(dir / "db.db"));
    ASSERT_TRUE(db.InsertRecord(e));
    EXPECT_EQ(ReadColumn(dir / "db.db", "qrs", e.serialno).bytes, IntBytes({200, -210, 0}));
}

// TruncateToInt cuts toward zero, maps NaN to 0 and clamps values out of range to the int32
// limits. Each value is also written into slot 6 (AROrder) of an encoded config to show that
// DecodeConfig uses the same rule.
TEST(BlobCodec, FloatSlotsStandingForIntegersTruncateTowardZero) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {{2.9f, 2},
                          {-2.9f, -2},
                          {0.0f, 0},
                          {std::nanf(""), 0},
                          {3e9f, std::numeric_limits<int32_t>::max()},
                          {-3e9f, std::numeric_limits<int32_t>::min()},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()}};
    for (const Case& c : cases) {
        EXPECT_EQ(blob::TruncateToInt(c.in), c.out) << c.in;
        AnalysisConfig config;
        config.AROrder = 1;
        auto bytes = blob::EncodeConfig(config);
        const auto w = std::bit_cast<uint32_t>(c.in);
        // Bytes 24 to 27 are slot 6, written lowest byte first.
        for (int k = 0; k < 4; ++k) bytes[24 + k] = static_cast<unsigned char>(w >> (8 * k));
        blob::DecodeConfig(bytes, config);
        EXPECT_EQ(config.AROrder, c.out) << c.in;
    }
}

TEST(BlobCodec, ShortOrMissingBlobsReadAsFarAsTheyGo) {
    RecordEntry full;
    full.gain = 2.5f;
    full.intervalCount = 77;
    full.firstBeat = 5;
    full.settingReserved = {1, 2, 3};
    const auto bytes = blob::EncodeSetting(full);

    RecordEntry partial;
    partial.firstBeat = 99;
    // 18 bytes give slots 0 to 3 whole and half of slot 4. The reserved values and gain are read.
    // Interval count and first beat are set to 0; the 99 that was there is not kept.
    blob::DecodeSetting(std::span(bytes).first(18), partial);  // 4 whole slots and a half
    EXPECT_EQ(partial.settingReserved, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(partial.gain, 2.5f);
    EXPECT_EQ(partial.intervalCount, 0);
    EXPECT_EQ(partial.firstBeat, 0);

    HrvResult hrv = HrvResult::Empty();
    hrv.N = 12;
    // An empty blob resets N and value[58] to 0 instead of keeping the caller's values.
    blob::DecodeHrv({}, hrv);
    EXPECT_EQ(hrv.N, 0);
    EXPECT_EQ(hrv.value[58], 0.0f);
}

}  // namespace
}  // namespace vireon::test
