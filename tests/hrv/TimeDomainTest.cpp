#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"
#include "tests/support/RefSeries.h"

namespace vireon {
namespace {

using namespace hrv_index;

std::vector<float> Ones(size_t n) { return std::vector<float>(n, 1.0f); }

TEST(TimeDomain, ConstantSeriesHasNoVariability) {
    CHrvEngine engine;
    const std::vector<float> rr(60, 800.0f);
    engine.TimeDomain(rr, Ones(60), false);
    const float* v = engine.Result().value;
    EXPECT_EQ(v[Mean], 800.0f);
    EXPECT_EQ(v[MeanCopy], 800.0f);
    for (int i : {SDNN, RMSSD, NN50, pNN50, SD1, SD2, SD1SD2, SDSD, SDNNCopy, SDHR})
        EXPECT_EQ(v[i], 0.0f) << i;
    for (int i : {HighestHR, LowestHR, MeanHR}) EXPECT_EQ(v[i], 75.0f) << i;
    EXPECT_EQ(v[LongestNN], 800.0f);
    EXPECT_EQ(v[ShortestNN], 800.0f);
}

TEST(TimeDomain, NN50CountsOnlyDifferencesOfMoreThan50Ms) {
    struct Case {
        float step;
        float expectedNN50;
    };
    // Alternating series: every one of the 39 successive differences is +-step.
    for (const Case c : {Case{50.0f, 0.0f}, Case{51.0f, 39.0f}, Case{-51.0f, 39.0f}, Case{49.0f, 0.0f}}) {
        SCOPED_TRACE(c.step);
        std::vector<float> rr(40);
        for (size_t i = 0; i < rr.size(); ++i) rr[i] = 800.0f + (i % 2 ? c.step : 0.0f);
        CHrvEngine engine;
        engine.TimeDomain(rr, Ones(rr.size()), false);
        EXPECT_EQ(engine.Result().value[NN50], c.expectedNN50);
        EXPECT_FLOAT_EQ(engine.Result().value[pNN50], c.expectedNN50 * 100.0f / 39.0f);
    }
}

TEST(TimeDomain, ExtremesOfARisingSeries) {
    std::vector<float> rr;
    for (int i = 0; i <= 300; ++i) rr.push_back(600.0f + static_cast<float>(i));
    CHrvEngine engine;
    engine.TimeDomain(rr, Ones(rr.size()), false);
    EXPECT_EQ(engine.Result().value[ShortestNN], 600.0f);
    EXPECT_EQ(engine.Result().value[LongestNN], 900.0f);
    EXPECT_FLOAT_EQ(engine.Result().value[HighestHR], 100.0f);
    EXPECT_FLOAT_EQ(engine.Result().value[LowestHR], 60000.0f / 900.0f);
}

TEST(TimeDomain, NonNormalIntervalDropsItsTwoDifferencesButNotItsNeighbours) {
    // 20 intervals of 800 ms, the 10th of type 0 and 2000 ms long; its neighbours
    // stay normal intervals, but no difference involving it is counted.
    std::vector<float> rr(20, 800.0f), types = Ones(20);
    rr[10] = 2000.0f;
    types[10] = 0.0f;
    rr[11] = 900.0f;  // 11 - 12 is a counted pair with d = -100
    CHrvEngine engine;
    engine.TimeDomain(rr, types, false);
    const float* v = engine.Result().value;
    EXPECT_EQ(v[NN50], 1.0f);                   // only 900 -> 800
    EXPECT_FLOAT_EQ(v[pNN50], 100.0f / 17.0f);  // 19 pairs less the 2 with interval 10
    EXPECT_EQ(v[LongestNN], 900.0f);            // the 2000 ms interval is not normal
    EXPECT_FLOAT_EQ(v[Mean], (18 * 800.0f + 900.0f) / 19.0f);
}

TEST(TimeDomain, ValuesThatCannotBeFormedAreZero) {
    struct Case {
        const char* name;
        std::vector<float> rr;
        std::vector<float> types;
    };
    // Normal and non-normal alternate: 25 normal intervals, no pair (k = 0).
    std::vector<float> alternatingTypes(50);
    for (size_t i = 0; i < 50; ++i) alternatingTypes[i] = i % 2 ? 0.0f : 1.0f;
    std::vector<float> varied(50);
    for (size_t i = 0; i < 50; ++i) varied[i] = 700.0f + 13.0f * static_cast<float>(i % 7);
    // Exactly one pair (k = 1): intervals 0 and 1 normal, 2 and 3 not, then every other.
    std::vector<float> onePair = alternatingTypes;
    onePair[1] = 1.0f;
    onePair[2] = 0.0f;
    const Case cases[] = {{"no pair", varied, alternatingTypes}, {"one pair", varied, onePair}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHrvEngine engine;
        engine.TimeDomain(c.rr, c.types, false);
        const float* v = engine.Result().value;
        EXPECT_GT(v[SDNN], 0.0f);
        for (int i : {RMSSD, SDSD, SD1, SD2, SD1SD2}) {
            EXPECT_EQ(v[i], 0.0f) << i;
        }
        for (int i = 0; i < 59; ++i) EXPECT_FALSE(std::isnan(v[i])) << i;
    }
}

TEST(TimeDomain, SD2IsZeroWhenItsSquareWouldBeNegative) {
    // Groups 800, 900, X, 900, 800, X (X not normal): half as many pairs as normal
    // intervals, all of them 100 ms apart with alternating sign, so SD1^2 exceeds
    // 2 SDNN^2 by about 2.6 %.
    std::vector<float> rr, types;
    for (int g = 0; g < 10; ++g) {
        for (float x : {800.0f, 900.0f}) rr.push_back(x), types.push_back(1.0f);
        rr.push_back(1000.0f), types.push_back(0.0f);
        for (float x : {900.0f, 800.0f}) rr.push_back(x), types.push_back(1.0f);
        rr.push_back(1000.0f), types.push_back(0.0f);
    }
    CHrvEngine engine;
    engine.TimeDomain(rr, types, false);
    const float* v = engine.Result().value;
    EXPECT_GT(v[SD1], 0.0f);
    EXPECT_EQ(v[SD2], 0.0f);
    EXPECT_EQ(v[SD1SD2], 0.0f);
}

TEST(TimeDomain, FewerThanTenNormalIntervalsLeaveTheResultAlone) {
    CHrvEngine engine;
    std::vector<float> rr(30, 800.0f), types(30, 0.0f);
    for (int i = 0; i < 9; ++i) types[i] = 1.0f;
    engine.TimeDomain(rr, types, false);
    EXPECT_EQ(engine.Result().value[Mean], 0.0f);
    types[9] = 1.0f;
    engine.TimeDomain(rr, types, false);
    EXPECT_EQ(engine.Result().value[Mean], 800.0f);
}

TEST(TimeDomain, DetrendedPassStoresOnlyItsOwnBlock) {
    std::vector<float> rr(40);
    for (size_t i = 0; i < rr.size(); ++i) rr[i] = (i % 3 == 0 ? 30.0f : -15.0f);
    CHrvEngine engine;
    engine.TimeDomain(rr, Ones(rr.size()), true);
    const float* v = engine.Result().value;
    EXPECT_GT(v[SDNNDetrend], 0.0f);
    EXPECT_GT(v[RMSSDDetrend], 0.0f);
    for (int i = Mean; i <= SDSD; ++i) EXPECT_EQ(v[i], 0.0f) << i;
    for (int i = LongestNN; i <= SDHR; ++i) EXPECT_EQ(v[i], 0.0f) << i;
}

// Time-domain values of the real recordings against a plain double computation.
TEST(TimeDomain, AgreesWithDoublePrecisionOnRealRecordings) {
    const auto all = testing::LoadAllRefSeries(VIREON_TEST_DATA);
    ASSERT_EQ(all.size(), 12u) << "reference beats in " << VIREON_TEST_DATA;
    for (const auto& s : all) {
        SCOPED_TRACE(s.name);
        const size_t n = s.intervals.size();
        std::vector<float> rr(n), types(n);
        for (size_t i = 0; i < n; ++i) {
            rr[i] = 4.0f * static_cast<float>(s.intervals[i]);
            types[i] = static_cast<float>(s.types[i]);
        }
        CHrvEngine engine;
        engine.TimeDomain(rr, types, false);
        const float* v = engine.Result().value;

        double sum = 0, sumHr = 0, lo = 5000, hi = 0;
        int m = 0;
        for (size_t i = 0; i < n; ++i)
            if (s.types[i]) {
                const double x = 4.0 * s.intervals[i];
                ++m, sum += x, sumHr += 60000.0 / x, lo = std::min(lo, x), hi = std::max(hi, x);
            }
        ASSERT_GE(m, 10);
        const double mean = sum / m, meanHr = sumHr / m;
        double ss = 0, ssHr = 0;
        for (size_t i = 0; i < n; ++i)
            if (s.types[i]) {
                const double x = 4.0 * s.intervals[i];
                ss += (x - mean) * (x - mean);
                ssHr += (60000.0 / x - meanHr) * (60000.0 / x - meanHr);
            }
        const double sdnn = std::sqrt(ss / (m - 1)), sdHr = std::sqrt(ssHr / (m - 1));
        std::vector<double> d;
        for (size_t i = 1; i < n; ++i)
            if (s.types[i - 1] && s.types[i]) d.push_back(4.0 * (s.intervals[i] - s.intervals[i - 1]));
        const double k = static_cast<double>(d.size());
        double sd2sum = 0, dsum = 0;
        int nn50 = 0;
        for (double x : d) sd2sum += x * x, dsum += x, nn50 += (x > 50 || x < -50);
        double ssd = 0;
        for (double x : d) ssd += (x - dsum / k) * (x - dsum / k);
        const double rmssd = std::sqrt(sd2sum / (k - 1)), sdsd = std::sqrt(ssd / (k - 1));
        const double sd1 = std::sqrt(sdsd * sdsd * 0.5);
        const double sd2 = std::sqrt(std::max(0.0, 2 * sdnn * sdnn - sd1 * sd1));

        const std::array<std::pair<int, double>, 15> expected{{{Mean, mean},
                                                               {SDNN, sdnn},
                                                               {RMSSD, rmssd},
                                                               {pNN50, nn50 * 100.0 / k},
                                                               {SD1, sd1},
                                                               {SD2, sd2},
                                                               {SD1SD2, sd1 / sd2},
                                                               {SDSD, sdsd},
                                                               {LongestNN, hi},
                                                               {ShortestNN, lo},
                                                               {HighestHR, 60000.0 / lo},
                                                               {LowestHR, 60000.0 / hi},
                                                               {MeanHR, meanHr},
                                                               {SDHR, sdHr},
                                                               {SDNNCopy, sdnn}}};
        for (const auto& [index, value] : expected)
            EXPECT_NEAR(v[index], value, 1e-4 * std::fabs(value) + 1e-4) << index;
        EXPECT_EQ(v[NN50], static_cast<float>(nn50));
    }
}

TEST(RRHistograms, EdgesOfTheHeartRateRange) {
    struct Case {
        int32_t interval;
        int32_t type;
        bool counted;
    };
    const Case cases[] = {
        {1500, 1, false},                   // 40 bpm
        {1499, 1, false},                   // 60000 / 1499 = 40 by integer division
        {1464, 1, false},                   // 40.98 -> 40
        {1463, 1, true},                    // 41
        {200, 1, false},                    // 300 bpm
        {201, 1, true},                     // 298
        {800, 1, true},   {800, 0, false},  // not normal
        {0, 1, false},                      // no heart rate
        {-800, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // Ten copies so the histogram is made at all.
        const std::vector<int32_t> intervals(10, c.interval), types(10, c.type);
        std::array<int32_t, kRRHistogramBins> rrh;
        std::array<int32_t, kHRHistogramBins> hrh;
        rrh.fill(7);
        hrh.fill(7);
        CHrvEngine::RRHistograms(intervals, types, rrh, hrh);
        int32_t rrTotal = 0, hrTotal = 0;
        for (int32_t b : rrh) rrTotal += b;
        for (int32_t b : hrh) hrTotal += b;
        EXPECT_EQ(rrTotal, c.counted ? 10 : 0);
        EXPECT_EQ(hrTotal, c.counted ? 10 : 0);
        if (c.counted) {
            EXPECT_EQ(rrh[c.interval], 10);
            EXPECT_EQ(hrh[60000 / c.interval], 10);
        }
    }
}

TEST(RRHistograms, FewerThanTenIntervalsGiveEmptyHistograms) {
    const std::vector<int32_t> intervals(9, 800), types(9, 1);
    std::array<int32_t, kRRHistogramBins> rrh;
    std::array<int32_t, kHRHistogramBins> hrh;
    rrh.fill(1);
    hrh.fill(1);
    CHrvEngine::RRHistograms(intervals, types, rrh, hrh);
    for (int32_t b : rrh) ASSERT_EQ(b, 0);
    for (int32_t b : hrh) ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace vireon
