/*
 * These tests write each derived file kind (ECG samples, RRI pair and signed forms, trend and PSD
 * spectra) into a temporary folder, check the bytes on disk, and read them back with the matching
 * reader. They also pin down the conversions between pair words and signed words, the refusal of
 * unequal inputs, and the statuses for missing, unwritable and truncated files. The last test
 * links these files to the HRV engine. A record whose trend file is empty, loaded back through the
 * pair and signed conversions, must give the same HRV result and trend as the pipeline that
 * produced it.
 */
#include "vireon/record/DerivedFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

class DerivedFilesTest : public ::testing::Test {
protected:
    // Every file a test touches lives in the fixture's temporary folder, so tests never share
    // files.
    fs::path Path(const char* name) const { return dir_ / name; }

    std::vector<unsigned char> Bytes(const fs::path& p) const {
        std::vector<unsigned char> bytes;
        // EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void;
        // on failure the test goes on with whatever bytes were read.
        EXPECT_EQ(ReadWholeFile(p, bytes), FileStatus::Ok);
        return bytes;
    }
    void Write(const fs::path& p, const std::vector<unsigned char>& bytes) const {
        // An ASSERT failure here returns only from this helper, so the calling test keeps running
        // after it.
        ASSERT_EQ(WriteWholeFile(p, bytes), FileStatus::Ok);
    }

    test::TempFolder folder_{"vireon-derived"};
    // Initialised from folder_, which is declared first and so is constructed before dir_;
    // swapping the two declarations would read an unbuilt folder.
    const fs::path dir_ = folder_.Path();
};

TEST_F(DerivedFilesTest, EcgFileIsLittleEndianFloatsAndRoundTrips) {
    const std::vector<float> samples{1.0f, -2.5f, 0.02f, 3.0e-7f, 81.9f};
    ASSERT_EQ(WriteEcgFile(Path("a.ecg"), samples), FileStatus::Ok);
    const auto bytes = Bytes(Path("a.ecg"));
    // Four bytes per float: five samples give 20 bytes, with no header.
    ASSERT_EQ(bytes.size(), samples.size() * 4);
    // 1.0f = 0x3F800000, low byte first.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[3], 0x3F);
    std::vector<float> back;
    ASSERT_EQ(ReadEcgFile(Path("a.ecg"), back), FileStatus::Ok);
    // Exact float equality holds because the file stores each float's bit pattern unchanged.
    EXPECT_EQ(back, samples);
}

TEST_F(DerivedFilesTest, RriPairFormWritesIntervalThenType) {
    // 0x01020304 has four different bytes, so the byte check below shows their order; three pairs
    // of two 4-byte words give 24 bytes.
    const std::vector<int32_t> intervals{200, 0x01020304, 185};
    const std::vector<int32_t> types{1, 0, 1};
    ASSERT_EQ(WriteRriPairFile(Path("a.rri"), intervals, types), FileStatus::Ok);
    const auto bytes = Bytes(Path("a.rri"));
    ASSERT_EQ(bytes.size(), 24u);
    const std::vector<unsigned char> second{0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0};
    // Bytes 8..15 are the second pair: its interval low byte first, then its type 0 as four zero
    // bytes.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 8, bytes.begin() + 16), second);
    std::vector<int32_t> i2, t2;
    ASSERT_EQ(ReadRriPairFile(Path("a.rri"), i2, t2), FileStatus::Ok);
    EXPECT_EQ(i2, intervals);
    EXPECT_EQ(t2, types);
}

TEST_F(DerivedFilesTest, RriSignedFormNegatesTypeZeroAndReadsZeroAsNormal) {
    const std::vector<int32_t> intervals{200, 190, 0, 210};
    const std::vector<int32_t> types{1, 0, 0, 1};
    ASSERT_EQ(WriteRriSignedFile(Path("s.rri"), intervals, types), FileStatus::Ok);
    const auto bytes = Bytes(Path("s.rri"));
    // The signed form keeps one word per interval and no type word: four intervals give 16 bytes.
    ASSERT_EQ(bytes.size(), 16u);
    // -190 = 0xFFFFFF42
    EXPECT_EQ(bytes[4], 0x42);
    EXPECT_EQ(bytes[7], 0xFF);
    std::vector<int32_t> i2, t2;
    ASSERT_EQ(ReadRriSignedFile(Path("s.rri"), i2, t2), FileStatus::Ok);
    EXPECT_EQ(i2, (std::vector<int32_t>{200, 190, 0, 210}));
    // A zero interval of type 0 is stored as 0 and so reads back as normal.
    EXPECT_EQ(t2, (std::vector<int32_t>{1, 0, 1, 1}));
}

TEST_F(DerivedFilesTest, PairWordsConvertToSignedWords) {
    struct Case {
        std::vector<int32_t> pairs;
        std::vector<int32_t> expected;
    };
    // Pair words alternate interval and type; a type 0 interval becomes its negation, so 190 with
    // type 0 gives -190, and {0, 0} gives 0 because -0 is 0.
    const Case cases[] = {
        {{}, {}},
        {{200, 1, 190, 0, 180, 1}, {200, -190, 180}},
        {{0, 0}, {0}},
        {{150, 7}, {150}},  // any non-zero type is stored as normal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RriPairsToSigned(c.pairs), c.expected);
    }
    std::vector<int32_t> intervals, types;
    // Negative words read as type 0 with their magnitude, zero and positive words as type 1;
    // INT32_MIN has no positive counterpart and reads as INT32_MAX.
    RriSignedToIntervals(std::vector<int32_t>{-5, 0, 7, INT32_MIN}, intervals, types);
    EXPECT_EQ(intervals, (std::vector<int32_t>{5, 0, 7, INT32_MAX}));
    EXPECT_EQ(types, (std::vector<int32_t>{0, 1, 1, 0}));
}

TEST_F(DerivedFilesTest, TrendFileRoundTripsAndMayBeEmpty) {
    const std::vector<int32_t> trend{813, 812, -4, 0};
    ASSERT_EQ(WriteTrendFile(Path("a.trd"), trend), FileStatus::Ok);
    // Starts with a stale value to show the reader replaces the vector's contents rather than
    // appending.
    std::vector<int32_t> back{99};
    ASSERT_EQ(ReadTrendFile(Path("a.trd"), back), FileStatus::Ok);
    EXPECT_EQ(back, trend);

    // An empty trend still creates the file, with zero bytes.
    ASSERT_EQ(WriteTrendFile(Path("empty.trd"), {}), FileStatus::Ok);
    EXPECT_TRUE(fs::exists(Path("empty.trd")));
    EXPECT_EQ(fs::file_size(Path("empty.trd")), 0u);
    ASSERT_EQ(ReadTrendFile(Path("empty.trd"), back), FileStatus::Ok);
    EXPECT_TRUE(back.empty());
}

TEST_F(DerivedFilesTest, PsdFileHoldsFourArraysInOrderAndRecoversTheirLength) {
    const std::vector<float> a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{10, 11, 12};
    // Four arrays of three floats give 4 * 3 * 4 = 48 bytes, so the reader recovers a length of 48
    // / 16 = 3 per array.
    ASSERT_EQ(WritePsdFile(Path("a.psd"), {std::span<const float>(a), b, c, d}), FileStatus::Ok);
    const auto bytes = Bytes(Path("a.psd"));
    ASSERT_EQ(bytes.size(), 48u);
    SpectraArrays out;
    ASSERT_EQ(ReadPsdFile(Path("a.psd"), out), FileStatus::Ok);
    EXPECT_EQ(out.spectra[0], a);
    EXPECT_EQ(out.spectra[1], b);
    EXPECT_EQ(out.spectra[2], c);
    EXPECT_EQ(out.spectra[3], d);

    // Trailing bytes that do not make a whole row of four floats are ignored:
    // the length per array is file length / 16.
    auto longer = bytes;
    // 48 + 7 = 55 bytes, and 55 / 16 is still 3, so each array keeps its three floats and the last
    // one still matches.
    longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7});
    Write(Path("b.psd"), longer);
    ASSERT_EQ(ReadPsdFile(Path("b.psd"), out), FileStatus::Ok);
    EXPECT_EQ(out.spectra[3], d);
}

TEST_F(DerivedFilesTest, EmptyPsdFileGivesFourEmptyArrays) {
    const std::vector<float> none;
    ASSERT_EQ(WritePsdFile(Path("e.psd"), {std::span<const float>(none), none, none, none}), FileStatus::Ok);
    EXPECT_EQ(fs::file_size(Path("e.psd")), 0u);
    SpectraArrays out;
    // Pre-filled so the check below shows that reading an empty file clears earlier contents.
    out.spectra[0] = {1.0f};
    ASSERT_EQ(ReadPsdFile(Path("e.psd"), out), FileStatus::Ok);
    for (const auto& s : out.spectra) EXPECT_TRUE(s.empty());
}

TEST_F(DerivedFilesTest, UnequalSpectraOrPairsAreRefused) {
    const std::vector<float> three{1, 2, 3}, two{1, 2};
    // The third spectrum has two values against three in the others, so the write is refused.
    EXPECT_EQ(WritePsdFile(Path("bad.psd"), {std::span<const float>(three), three, two, three}),
              FileStatus::WriteError);
    // Two intervals but one type: both RRI forms refuse the write.
    const std::vector<int32_t> i{1, 2}, t{1};
    EXPECT_EQ(WriteRriPairFile(Path("bad.rri"), i, t), FileStatus::WriteError);
    EXPECT_EQ(WriteRriSignedFile(Path("bad2.rri"), i, t), FileStatus::WriteError);
}

TEST_F(DerivedFilesTest, UnreadableFilesGiveAClearStatus) {
    std::vector<float> f{1.0f};
    std::vector<int32_t> a{1}, b{1};
    SpectraArrays s;
    const fs::path missing = Path("missing");
    EXPECT_EQ(ReadEcgFile(missing, f), FileStatus::CannotOpen);
    // Even a failed open leaves the output empty, not holding its old single float.
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(ReadRriPairFile(missing, a, b), FileStatus::CannotOpen);
    EXPECT_EQ(ReadRriSignedFile(missing, a, b), FileStatus::CannotOpen);
    EXPECT_EQ(ReadTrendFile(missing, a), FileStatus::CannotOpen);
    EXPECT_EQ(ReadPsdFile(missing, s), FileStatus::CannotOpen);
    // A directory cannot be written as a file.
    EXPECT_EQ(WriteEcgFile(dir_, f), FileStatus::CannotOpen);
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_EQ(WriteTrendFile(Path("no/such/dir.trd"), a), FileStatus::CannotOpen);
}

TEST_F(DerivedFilesTest, FilesCutInsideAWordAreReadErrors) {
    struct Case {
        const char* name;
        size_t bytes;
    };
    // Sizes that are not whole records of the file's kind.
    const Case cases[] = {{"ecg", 6}, {"pair", 12}, {"signed", 5}, {"trd", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = Path(c.name);
        // 6 bytes is 1.5 floats, 12 is 1.5 eight-byte pairs, 5 is 1.25 signed words and 3 is less
        // than one trend word.
        Write(p, std::vector<unsigned char>(c.bytes, 0x11));
        std::vector<float> f;
        std::vector<int32_t> a, b;
        FileStatus st = FileStatus::Ok;
        const std::string kind = c.name;
        if (kind == "ecg") st = ReadEcgFile(p, f);
        if (kind == "pair") st = ReadRriPairFile(p, a, b);
        if (kind == "signed") st = ReadRriSignedFile(p, a, b);
        if (kind == "trd") st = ReadTrendFile(p, a);
        EXPECT_EQ(st, FileStatus::ReadError);
        // A cut file yields no partial data in any output.
        EXPECT_TRUE(f.empty() && a.empty() && b.empty());
    }
}

TEST_F(DerivedFilesTest, WholeFileHelpersHandleLargeFiles) {
    std::vector<unsigned char> big(200000);
    // i * 7 truncated to a byte gives a varying pattern, so a shifted or dropped byte fails the
    // comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    Write(Path("big"), big);
    EXPECT_EQ(Bytes(Path("big")), big);
    // A second write replaces the file as a whole.
    Write(Path("big"), {1, 2});
    EXPECT_EQ(Bytes(Path("big")), (std::vector<unsigned char>{1, 2}));
}

TEST_F(DerivedFilesTest, TheMostNegativeIntervalWordIsTakenAsTheLargestInterval) {
    // -2^31 has no negation in 32 bits; it converts as 2^31 - 1 and keeps its type.
    struct Case {
        std::vector<int32_t> pairs;
        std::vector<int32_t> expected;
    };
    // Type 0 negates the interval word, so -INT32_MAX becomes INT32_MAX; INT32_MIN is first taken
    // as INT32_MAX and then, for type 0, negated to -INT32_MAX.
    const Case cases[] = {
        {{INT32_MIN, 0}, {-INT32_MAX}},
        {{INT32_MIN, 1}, {INT32_MAX}},
        {{INT32_MAX, 0, INT32_MIN, 0, 200, 1}, {-INT32_MAX, -INT32_MAX, 200}},
        {{-INT32_MAX, 0}, {INT32_MAX}},
    };
    for (const auto& c : cases) EXPECT_EQ(RriPairsToSigned(c.pairs), c.expected);

    // Through the files: pair form in, signed form out and back.
    const std::vector<int32_t> intervals{INT32_MIN, INT32_MIN, 210};
    const std::vector<int32_t> types{0, 1, 0};
    // The pair file stores INT32_MIN unchanged; the signed file stores -INT32_MAX for type 0 and
    // INT32_MAX for type 1, so both read back as INT32_MAX with their types kept.
    ASSERT_EQ(WriteRriPairFile(Path("p.rri"), intervals, types), FileStatus::Ok);
    ASSERT_EQ(WriteRriSignedFile(Path("s.rri"), intervals, types), FileStatus::Ok);
    std::vector<int32_t> pi, pt, si, st;
    ASSERT_EQ(ReadRriPairFile(Path("p.rri"), pi, pt), FileStatus::Ok);
    ASSERT_EQ(ReadRriSignedFile(Path("s.rri"), si, st), FileStatus::Ok);
    EXPECT_EQ(pi, intervals);
    EXPECT_EQ(si, (std::vector<int32_t>{INT32_MAX, INT32_MAX, 210}));
    EXPECT_EQ(st, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(DerivedFilesTest, ARecordStoredWithoutSpectraIsReanalysedFromItsEmptyTrendFile) {
    // 60 intervals of about 780 ms resample to fewer than 51 points: the record is
    // stored with N = 0 and an empty trend file, as the pipeline writes it.
    std::vector<int32_t> intervals(60), types(60, 1);
    // Intervals cycle 190, 195, 200, 205, 210, all marked type 1 except one.
    for (size_t i = 0; i < intervals.size(); ++i) intervals[i] = 190 + static_cast<int32_t>(i % 5) * 5;
    types[30] = 0;
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        RecordEntry processed;
        processed.config = DefaultAnalysisConfig();
        processed.config.Method = method;
        processed.pIntervals = intervals.data();
        processed.pIntervalTypes = types.data();
        processed.intervalCount = static_cast<int32_t>(intervals.size());
        CHrvEngine pipeline;
        pipeline.HRV(processed, true);
        // Precondition of the test: the pipeline produced no spectral points, which is why the
        // stored trend file is empty.
        ASSERT_EQ(processed.hrv.N, 0);
        ASSERT_EQ(WriteRriPairFile(Path("r.rri"), intervals, types), FileStatus::Ok);
        ASSERT_EQ(WriteTrendFile(Path("r.trd"), {}), FileStatus::Ok);

        // Loaded as a stored record: signed intervals and the stored trend.
        std::vector<int32_t> pairWords, storedIntervals, storedTypes, trend;
        {
            std::vector<int32_t> pi, pt;
            ASSERT_EQ(ReadRriPairFile(Path("r.rri"), pi, pt), FileStatus::Ok);
            // Interleaves interval and type into pair words so the load goes through both
            // conversions, as a stored record is read.
            for (size_t i = 0; i < pi.size(); ++i) {
                pairWords.push_back(pi[i]);
                pairWords.push_back(pt[i]);
            }
        }
        RriSignedToIntervals(RriPairsToSigned(pairWords), storedIntervals, storedTypes);
        ASSERT_EQ(ReadTrendFile(Path("r.trd"), trend), FileStatus::Ok);
        ASSERT_TRUE(trend.empty());

        // The copy keeps the config and interval count; only the data pointers are redirected to
        // the vectors read back, which must outlive the HRV call.
        RecordEntry loaded = processed;
        loaded.pIntervals = storedIntervals.data();
        loaded.pIntervalTypes = storedTypes.data();
        loaded.pTrend = trend.data();
        loaded.trendCount = static_cast<int32_t>(trend.size());
        CHrvEngine view;
        view.HRV(loaded, false);
        // Byte-for-byte comparison of the whole result structure, not field by field.
        EXPECT_EQ(std::memcmp(&loaded.hrv, &processed.hrv, sizeof loaded.hrv), 0);
        EXPECT_EQ(view.Trend(), pipeline.Trend());
        // With an empty stored trend, the view still rebuilds one trend entry per interval, 60
        // here.
        EXPECT_EQ(view.Trend().size(), intervals.size());
    }
}

}  // namespace
}  // namespace vireon
