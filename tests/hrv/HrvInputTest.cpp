// The engine's plain input (spans of intervals, types and trend) gives the results
// of the record form bit for bit, uses a stored trend only when it covers every
// interval, and reads no further than the shorter of intervals and types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"
#include "tests/support/RefSeries.h"

namespace vireon {
namespace {

using testing::ConfigWith;
using testing::EntryFixture;

bool SameBits(const HrvResult& a, const HrvResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

testing::RefSeries Series(const std::string& name) {
    return testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/" + name + ".ref");
}

HrvInput InputOver(const testing::RefSeries& s, const AnalysisConfig& config) {
    HrvInput input;
    input.intervals = s.intervals;
    input.types = s.types;
    input.firstBeat = s.firstBeat;
    input.config = config;
    return input;
}

void ExpectSameArrays(const CHrvEngine& a, const CHrvEngine& b) {
    EXPECT_EQ(a.Trend(), b.Trend());
    for (int k = 0; k < 4; ++k) {
        const auto which = static_cast<SpectrumIndex>(k);
        EXPECT_EQ(a.Spectrum(which), b.Spectrum(which)) << k;
    }
}

TEST(HrvInput, SpansGiveTheResultsOfTheRecordForm) {
    for (const char* name : {"mitdb-100-000", "mitdb-119-000"}) {
        const auto s = Series(name);
        for (int method : {0, 1, 2}) {
            SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
            EntryFixture f(s.intervals, s.types, ConfigWith(method, 350, 20), s.firstBeat);
            CHrvEngine viaEntry;
            viaEntry.HRV(f.entry, true);

            CHrvEngine viaSpans;
            HrvResult result;
            viaSpans.HRV(InputOver(s, ConfigWith(method, 350, 20)), result);
            EXPECT_GT(result.N, 0);
            EXPECT_TRUE(SameBits(result, f.entry.hrv));
            ExpectSameArrays(viaSpans, viaEntry);
            EXPECT_EQ(std::memcmp(&viaSpans.Config(), &f.entry.config, sizeof(AnalysisConfig)), 0);
        }
    }
}

TEST(HrvInput, AStoredTrendIsUsedOnlyWhenItCoversEveryInterval) {
    const auto s = Series("mitdb-119-000");
    CHrvEngine fitted;
    HrvResult fittedResult;
    fitted.HRV(InputOver(s, ConfigWith(2, 300)), fittedResult);
    ASSERT_EQ(fitted.Trend().size(), s.intervals.size());

    // The whole trend, with another method: the trend is used, the method is not.
    HrvInput again = InputOver(s, ConfigWith(0, 300));
    again.storedTrend = fitted.Trend();
    CHrvEngine reused;
    HrvResult reusedResult;
    reused.HRV(again, reusedResult);
    EXPECT_TRUE(SameBits(reusedResult, fittedResult));
    ExpectSameArrays(reused, fitted);

    // A trend one value short is fitted again, with the method of the input.
    const std::vector<int32_t> shortTrend(fitted.Trend().begin(), fitted.Trend().end() - 1);
    again.storedTrend = shortTrend;
    CHrvEngine refitted;
    HrvResult refittedResult;
    refitted.HRV(again, refittedResult);
    CHrvEngine firstOrder;
    HrvResult firstOrderResult;
    firstOrder.HRV(InputOver(s, ConfigWith(0, 300)), firstOrderResult);
    EXPECT_TRUE(SameBits(refittedResult, firstOrderResult));
    ExpectSameArrays(refitted, firstOrder);
    EXPECT_NE(refitted.Trend(), fitted.Trend());
}

TEST(HrvInput, OnlyIntervalsWithATypeAreRead) {
    const auto s = Series("mitdb-100-000");
    ASSERT_GT(s.intervals.size(), 300u);
    const size_t kept = 250;
    const std::vector<int32_t> types(s.types.begin(), s.types.begin() + kept);
    const std::vector<int32_t> intervals(s.intervals.begin(), s.intervals.begin() + kept);

    HrvInput longer = InputOver(s, DefaultAnalysisConfig());
    longer.types = types;  // 250 types for all the intervals
    HrvInput cut = InputOver(s, DefaultAnalysisConfig());
    cut.intervals = intervals;
    cut.types = types;

    CHrvEngine a, b;
    HrvResult ra, rb;
    a.HRV(longer, ra);
    b.HRV(cut, rb);
    EXPECT_TRUE(SameBits(ra, rb));
    EXPECT_EQ(a.Trend().size(), kept);
    ExpectSameArrays(a, b);
}

TEST(HrvInput, TooFewIntervalsOnlyResetTheResult) {
    const auto s = Series("mitdb-100-000");
    const std::vector<int32_t> intervals(s.intervals.begin(), s.intervals.begin() + 49);
    const std::vector<int32_t> types(s.types.begin(), s.types.begin() + 49);
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        HrvInput input;
        if (!empty) {
            input.intervals = intervals;
            input.types = types;
        }
        HrvResult result;
        for (float& v : result.value) v = 7.0f;
        result.N = 9;
        CHrvEngine engine;
        engine.HRV(input, result);
        for (int i = 0; i <= hrv_index::SDHR; ++i) EXPECT_EQ(result.value[i], 0.0f) << i;
        for (int i = hrv_index::SpectrumRef0; i < hrv_index::SpectrumMaximum; ++i)
            EXPECT_EQ(result.value[i], 7.0f) << i;  // untouched
        EXPECT_EQ(result.value[hrv_index::SpectrumMaximum], 1.0f);
        EXPECT_EQ(result.N, 0);
        EXPECT_TRUE(engine.Trend().empty());
    }
}

}  // namespace
}  // namespace vireon
