// The engine on series that no recording of the recorder gives but an edited or
// imported record can: intervals of zero or less, intervals far too long, and a
// stored trend that does not cover the intervals.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"
#include "tests/support/RefSeries.h"
#include "vireon/hrv/SpectrumAngles.h"

namespace vireon {
namespace {

using namespace hrv_index;
using testing::ConfigWith;
using testing::EntryFixture;
using testing::Repeat;

bool SameBits(const HrvResult& a, const HrvResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

testing::RefSeries Series(const std::string& name) {
    return testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/" + name + ".ref");
}

TEST(DamagedSeries, IntervalsOfZeroOrLessAreLeftOutOfEveryStage) {
    // Each case puts damaged intervals (value, type) before the listed positions
    // of a real series, which has ectopic beats of its own.
    struct Insert {
        size_t before;
        int32_t value;
        int32_t type;
    };
    struct Case {
        const char* name;
        std::vector<Insert> inserts;
    };
    const Case cases[] = {
        {"one zero", {{100, 0, 1}}},
        {"zero of type 0", {{100, 0, 0}}},
        {"first and last", {{0, 0, 1}, {9999, 0, 1}}},
        {"a run of zeros", {{40, 0, 1}, {40, 0, 1}, {40, 0, 0}, {40, 0, 1}}},
        {"negative", {{10, -200, 1}, {200, -1, 0}, {201, INT32_MIN, 1}}},
        {"many", {{3, 0, 1}, {50, 0, 1}, {77, -5, 1}, {150, 0, 0}, {222, 0, 1}, {300, 0, 1}}},
    };
    const auto s = Series("mitdb-119-000");
    ASSERT_GT(s.intervals.size(), 300u);
    for (const auto& c : cases) {
        for (int method : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            std::vector<int32_t> intervals, types, keptAt;
            size_t next = 0;
            for (size_t i = 0; i <= s.intervals.size(); ++i) {
                for (const Insert& in : c.inserts) {
                    if (std::min(in.before, s.intervals.size()) != i) continue;
                    intervals.push_back(in.value);
                    types.push_back(in.type);
                }
                if (i == s.intervals.size()) break;
                keptAt.push_back(static_cast<int32_t>(intervals.size()));
                intervals.push_back(s.intervals[i]);
                types.push_back(s.types[i]);
                ++next;
            }
            ASSERT_EQ(next, s.intervals.size());

            EntryFixture damaged(intervals, types, ConfigWith(method), s.firstBeat);
            CHrvEngine withThem;
            withThem.HRV(damaged.entry, true);
            EntryFixture clean(s.intervals, s.types, ConfigWith(method), s.firstBeat);
            CHrvEngine without;
            without.HRV(clean.entry, true);

            ASSERT_TRUE(testing::AllFinite(damaged.entry.hrv));
            EXPECT_GT(damaged.entry.hrv.N, 0);
            EXPECT_TRUE(SameBits(damaged.entry.hrv, clean.entry.hrv));
            for (int k = 0; k < 4; ++k) {
                const auto which = static_cast<SpectrumIndex>(k);
                EXPECT_EQ(withThem.Spectrum(which), without.Spectrum(which)) << k;
            }
            // One trend value per interval of the record; the left-out ones hold 0.
            ASSERT_EQ(withThem.Trend().size(), intervals.size());
            std::vector<int32_t> expectedTrend(intervals.size(), 0);
            for (size_t k = 0; k < keptAt.size(); ++k) expectedTrend[keptAt[k]] = without.Trend()[k];
            EXPECT_EQ(withThem.Trend(), expectedTrend);
        }
    }
}

TEST(DamagedSeries, FiftyIntervalsOfWhichTooFewArePositiveAreNotAnalysed) {
    // 60 intervals, 11 of them 0: 49 remain, one too few.
    std::vector<int32_t> intervals = Repeat(200, 60);
    for (size_t i = 0; i < 11; ++i) intervals[i * 5] = 0;
    EntryFixture f(intervals, Repeat(1, 60), ConfigWith(2));
    CHrvEngine engine;
    engine.HRV(f.entry, true);
    EXPECT_TRUE(SameBits(f.entry.hrv, HrvResult::Empty()));
    EXPECT_TRUE(engine.Trend().empty());
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(engine.Spectrum(static_cast<SpectrumIndex>(k)).empty());
}

TEST(DamagedSeries, HugeIntervalsAreResampledToAtMostTheBufferLength) {
    // 50 intervals of 2^31 - 1 samples (about 100 days each) would resample to
    // 430 million points; the series stops at the buffer's length.
    EntryFixture f(Repeat(INT32_MAX, 50), Repeat(1, 50), ConfigWith(2));
    CHrvEngine engine;
    engine.HRV(f.entry, true);
    const HrvResult& r = f.entry.hrv;
    ASSERT_TRUE(testing::AllFinite(r));
    EXPECT_EQ(r.N, kMaxResampledPoints);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(engine.Spectrum(static_cast<SpectrumIndex>(k)).size(),
                  static_cast<size_t>(kMaxResampledPoints));
    EXPECT_EQ(engine.Trend().size(), 50u);
    EXPECT_LT(engine.MemoryBytes(), 512u * 1024u);
}

TEST(DamagedSeries, ResamplingStopsAtTheBufferLength) {
    struct Case {
        const char* name;
        std::vector<float> rr;  // ms
        std::vector<float> types;
        bool startsAtFirstBeat;
    };
    std::vector<float> mixed(100, 800.0f);
    for (size_t i = 0; i < 25; ++i) mixed[i] = 4.0f * static_cast<float>(INT32_MAX);
    std::vector<float> mixedTypes(100, 1.0f);
    for (size_t i = 1; i < 100; i += 10) mixedTypes[i] = 0.0f;
    const Case cases[] = {
        // Three hours at 800 ms: 13500 grid points.
        {"long recording", std::vector<float>(13500, 800.0f), std::vector<float>(13500, 1.0f), true},
        {"huge intervals", std::vector<float>(50, 4.0f * 250000.0f), std::vector<float>(50, 1.0f), true},
        // After 25 huge intervals the time axis no longer resolves 800 ms.
        {"huge then short", mixed, std::vector<float>(100, 1.0f), true},
        // The first non-normal interval leaves out the first 200 days.
        {"huge then short, ectopic", mixed, mixedTypes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> t(c.rr.size());
        for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] + c.rr[i - 1];
        std::vector<float> y;
        ASSERT_EQ(CHrvEngine::ResampleRR(t, c.rr, c.types, y), kMaxResampledPoints);
        ASSERT_EQ(y.size(), static_cast<size_t>(kMaxResampledPoints));
        for (float v : y) {
            ASSERT_TRUE(std::isfinite(v));
        }
        if (c.startsAtFirstBeat) {
            EXPECT_EQ(y.front(), c.rr.front());
        }
    }
}

// The resampling grid as first written: every grid point tested against every
// excluded neighbourhood.
std::vector<float> GridPointsKept(const std::vector<float>& t, const std::vector<float>& types) {
    std::vector<size_t> nonNormal;
    for (size_t i = 1; i + 1 < t.size(); ++i)
        if (types[i] == 0.0f) nonNormal.push_back(i);
    std::vector<float> kept;
    const long long last = static_cast<long long>(t.back());
    for (long long gi = static_cast<long long>(t.front()); gi <= last; gi += 1000) {
        const float g = static_cast<float>(gi);
        bool skip = false;
        for (size_t i : nonNormal)
            if (t[i - 1] <= g && g <= t[i + 1]) skip = true;
        if (!skip) kept.push_back(g);
    }
    return kept;
}

TEST(DamagedSeries, ExcludedNeighbourhoodsArePassedOverWhole) {
    // Long non-normal intervals: the resampling goes past their neighbourhoods at
    // once and keeps exactly the grid points the plain test keeps. The knot values
    // are the knot times in seconds, so the spline is that line and every value
    // names the grid point it was taken at.
    struct Case {
        const char* name;
        std::vector<float> intervals;  // ms
        std::vector<size_t> nonNormal;
    };
    std::vector<float> uneven(400);
    for (size_t i = 0; i < uneven.size(); ++i) uneven[i] = 600.0f + static_cast<float>((i * 37) % 500);
    std::vector<float> longGaps(300, 800.0f);
    longGaps[100] = 3.6e6f;  // an hour
    longGaps[101] = 1.0e9f;  // eleven days
    longGaps[200] = 2.5e5f;
    const Case cases[] = {
        {"ectopy every seventh", uneven, {7, 14, 21, 28, 35, 42, 49, 56, 63, 200, 201, 202, 390}},
        {"long gaps", longGaps, {100, 101, 102, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> types(c.intervals.size(), 1.0f), t(c.intervals.size(), 1234.0f);
        for (size_t i : c.nonNormal) types[i] = 0.0f;
        for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] + c.intervals[i - 1];
        std::vector<float> seconds(t.size());
        for (size_t i = 0; i < t.size(); ++i) seconds[i] = t[i] / 1000.0f;

        const std::vector<float> expected = GridPointsKept(t, types);
        ASSERT_LE(expected.size(), static_cast<size_t>(kMaxResampledPoints));
        std::vector<float> y;
        ASSERT_EQ(CHrvEngine::ResampleRR(t, seconds, types, y), static_cast<int>(expected.size()));
        for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], expected[i] / 1000.0f, 0.4f) << i;
    }
}

TEST(DamagedSeries, TransformAnglesOfLongTransformsDoNotOverflow) {
    // k*j passes 2^31 from N = 46341 on.
    struct Case {
        int k, j, n;
    };
    for (const Case c :
         {Case{46340, 46340, 46341}, Case{50000, 60000, 60001}, Case{INT_MAX, INT_MAX, INT_MAX}}) {
        const long long kj = static_cast<long long>(c.k) * c.j;
        const float expected = static_cast<float>(kj) * 6.28314f / static_cast<float>(c.n);
        EXPECT_EQ(TransformAngle(c.k, c.j, c.n), expected) << c.k;
        EXPECT_GT(TransformAngle(c.k, c.j, c.n), 0.0f) << c.k;
    }
    // Below 2^31 the angle is the one of the 32-bit product.
    EXPECT_EQ(TransformAngle(300, 299, 300), static_cast<float>(300 * 299) * 6.28314f / 300.0f);
}

TEST(DamagedSeries, AStoredTrendThatDoesNotCoverTheIntervalsIsFittedAgain) {
    // A spectral-only re-run reads the stored trend; one shorter than the
    // intervals (a record stored without spectra keeps an empty trend) gives the
    // results of a fresh fit instead of reading past it.
    struct Case {
        const char* name;
        std::string series;  // empty: 60 intervals that resample to too few points
        size_t trendValues;
        bool pointer;
    };
    const Case cases[] = {
        {"no spectra, empty trend", "", 0, true},
        {"no spectra, no trend", "", 0, false},
        {"no spectra, short trend", "", 12, true},
        {"real series, one value short", "mitdb-203-000", static_cast<size_t>(-1), true},
        {"real series, empty trend", "mitdb-203-000", 0, true},
    };
    for (const auto& c : cases) {
        for (int method : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            std::vector<int32_t> intervals, types;
            int32_t firstBeat = 0;
            if (c.series.empty()) {
                for (size_t i = 0; i < 60; ++i) intervals.push_back(190 + static_cast<int32_t>(i % 5) * 5);
                types = Repeat(1, 60);
            } else {
                const auto s = Series(c.series);
                intervals = s.intervals;
                types = s.types;
                firstBeat = s.firstBeat;
            }
            EntryFixture fitted(intervals, types, ConfigWith(method, 300), firstBeat);
            CHrvEngine first;
            first.HRV(fitted.entry, true);
            ASSERT_EQ(first.Trend().size(), intervals.size());

            EntryFixture rerun(intervals, types, ConfigWith(method, 300), firstBeat);
            const size_t stored =
                c.trendValues == static_cast<size_t>(-1) ? intervals.size() - 1 : c.trendValues;
            // The values are wrong on purpose: a re-run that read them would show it.
            std::vector<int32_t> storage(stored + 1, 5000);
            rerun.entry.pTrend = c.pointer ? storage.data() : nullptr;
            rerun.entry.trendCount = static_cast<int32_t>(stored);
            CHrvEngine second;
            second.HRV(rerun.entry, false);
            EXPECT_TRUE(SameBits(rerun.entry.hrv, fitted.entry.hrv));
            EXPECT_EQ(second.Trend(), first.Trend());
            ASSERT_TRUE(testing::AllFinite(rerun.entry.hrv));
        }
    }
}

}  // namespace
}  // namespace vireon
