#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"
#include "tests/support/RefSeries.h"
#include "vireon/common/Reporter.h"

namespace vireon {
namespace {

using namespace hrv_index;
using testing::ConfigWith;
using testing::EntryFixture;
using testing::Repeat;

TEST(HrvEngine, ConstantSeriesEveryMethod) {
    struct Case {
        int method;
        int lamda;
    };
    for (const Case c : {Case{0, 200}, Case{1, 200}, Case{2, 1}, Case{2, 200}, Case{2, 500}}) {
        SCOPED_TRACE(c.method * 1000 + c.lamda);
        // 375 intervals of 200 samples = 800 ms: five minutes.
        EntryFixture f(Repeat(200, 375), Repeat(1, 375), ConfigWith(c.method, c.lamda));
        CollectingReporter reporter;
        CHrvEngine engine(reporter);
        engine.HRV(f.entry, true);
        const HrvResult& r = f.entry.hrv;
        EXPECT_EQ(r.value[Mean], 800.0f);
        for (int i :
             {SDNN, RMSSD, NN50, pNN50, SD1, SD2, SD1SD2, SDSD, SDNNDetrend, RMSSDDetrend, SD1Detrend})
            EXPECT_EQ(r.value[i], 0.0f) << i;
        for (int i : {MeanHR, HighestHR, LowestHR}) EXPECT_EQ(r.value[i], 75.0f);
        EXPECT_EQ(r.N, 300);
        ASSERT_EQ(engine.Trend().size(), 375u);
        for (int32_t t : engine.Trend()) ASSERT_EQ(t, 800);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(engine.Spectrum(static_cast<SpectrumIndex>(s)).size(), 300u);
        // A series without variation has no spectral power: maximum 0.
        EXPECT_EQ(r.value[SpectrumMaximum], 0.0f);
        EXPECT_TRUE(testing::AllFinite(r));
        EXPECT_TRUE(reporter.Empty());
    }
}

TEST(HrvEngine, FewerThanFiftyIntervalsKeepTheResetRecord) {
    for (int n : {0, 10, 49}) {
        SCOPED_TRACE(n);
        EntryFixture f(Repeat(200, static_cast<size_t>(n)), Repeat(1, static_cast<size_t>(n)));
        for (float& v : f.entry.hrv.value) v = 7.0f;
        f.entry.hrv.N = 9;
        CHrvEngine engine;
        engine.HRV(f.entry, true);
        const HrvResult& r = f.entry.hrv;
        for (int i = 0; i <= SDHR; ++i) EXPECT_EQ(r.value[i], 0.0f) << i;
        for (int i = SpectrumRef0; i < SpectrumMaximum; ++i) EXPECT_EQ(r.value[i], 7.0f) << i;  // untouched
        EXPECT_EQ(r.value[SpectrumMaximum], 1.0f);
        EXPECT_EQ(r.N, 0);
        EXPECT_TRUE(engine.Trend().empty());
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(engine.Spectrum(static_cast<SpectrumIndex>(s)).empty());
    }
}

TEST(HrvEngine, ShortResampledSeriesHasNoSpectraAndNoMaximum) {
    // 60 x 800 ms resample to 48 points: time domain and trend, no spectra.
    std::vector<int32_t> intervals(60);
    for (size_t i = 0; i < intervals.size(); ++i) intervals[i] = 190 + static_cast<int32_t>(i % 5) * 5;
    EntryFixture f(intervals, Repeat(1, 60), ConfigWith(2, 200));
    CHrvEngine engine;
    engine.HRV(f.entry, true);
    const HrvResult& r = f.entry.hrv;
    EXPECT_EQ(r.N, 0);
    EXPECT_EQ(r.value[SpectrumMaximum], 0.0f);
    EXPECT_GT(r.value[SDNN], 0.0f);
    EXPECT_EQ(engine.Trend().size(), 60u);
    for (int i = FftRaw; i < Reserved23; ++i) EXPECT_EQ(r.value[i], 0.0f) << i;
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(engine.Spectrum(static_cast<SpectrumIndex>(s)).empty());
}

TEST(HrvEngine, UnknownMethodLeavesTheSeriesWithAZeroTrend) {
    const auto s = testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-100-000.ref");
    ASSERT_GT(s.intervals.size(), 300u);
    for (int method : {-1, 3, 99}) {
        EntryFixture f(s.intervals, s.types, ConfigWith(method), s.firstBeat);
        CHrvEngine engine;
        engine.HRV(f.entry, true);
        const HrvResult& r = f.entry.hrv;
        ASSERT_EQ(engine.Trend().size(), s.intervals.size());
        for (int32_t t : engine.Trend()) ASSERT_EQ(t, 0);
        EXPECT_EQ(r.value[SDNNDetrend], r.value[SDNN]);
        EXPECT_EQ(r.value[RMSSDDetrend], r.value[RMSSD]);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(r.value[FftDetrended + k], r.value[FftRaw + k]) << k;
        EXPECT_EQ(engine.Spectrum(kArDetrended), engine.Spectrum(kArRaw));
    }
}

TEST(HrvEngine, StoredTrendGivesTheSameResultsAsTheFitThatMadeIt) {
    const auto s = testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-119-000.ref");
    EntryFixture f(s.intervals, s.types, ConfigWith(2, 300), s.firstBeat);
    CHrvEngine first;
    first.HRV(f.entry, true);
    const HrvResult fitted = f.entry.hrv;

    // The analysis view hands the stored trend back and changes only the AR order.
    f.trend = first.Trend();
    f.entry.config.Method = 0;  // must not matter when no new trend is fitted
    f.Bind();
    CHrvEngine second;
    second.HRV(f.entry, false);
    EXPECT_EQ(second.Trend(), first.Trend());
    EXPECT_EQ(std::memcmp(&f.entry.hrv, &fitted, sizeof fitted), 0);
}

TEST(HrvEngine, RealRecordingsGiveFiniteResultsAndAConsistentMaximum) {
    const auto all = testing::LoadAllRefSeries(VIREON_TEST_DATA);
    ASSERT_EQ(all.size(), 12u);
    for (const auto& s : all) {
        for (int method : {0, 1, 2}) {
            SCOPED_TRACE(s.name + " method " + std::to_string(method));
            EntryFixture f(s.intervals, s.types, ConfigWith(method, 500, 16), s.firstBeat);
            CollectingReporter reporter;
            CHrvEngine engine(reporter);
            engine.HRV(f.entry, true);
            const HrvResult& r = f.entry.hrv;
            EXPECT_TRUE(testing::AllFinite(r));
            EXPECT_TRUE(reporter.Empty());
            EXPECT_EQ(engine.Trend().size(), s.intervals.size());
            EXPECT_EQ(r.value[MeanCopy], r.value[Mean]);
            EXPECT_EQ(r.value[SDNNCopy], r.value[SDNN]);
            EXPECT_EQ(r.value[Reserved23], 0.0f);
            if (r.N == 0) continue;  // ectopy can leave too few resampled points
            EXPECT_LE(r.N, 300);
            float maximum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const auto& sp = engine.Spectrum(static_cast<SpectrumIndex>(k));
                ASSERT_EQ(sp.size(), static_cast<size_t>(r.N));
                maximum = std::max(maximum, *std::max_element(sp.begin() + 1, sp.begin() + r.N / 2));
            }
            EXPECT_EQ(r.value[SpectrumMaximum], maximum);
            for (int block : {FftRaw, ArRaw, FftDetrended, ArDetrended}) {
                const float* v = r.value + block;
                EXPECT_GT(v[BandTotal], 0.0f) << block;
                EXPECT_LE(v[BandVLF] + v[BandLF] + v[BandHF], v[BandTotal] * 1.0001f) << block;
            }
        }
    }
}

// The table of transform angles is kept per thread and shared by its engines:
// engines that alternate between series of different lengths on one thread give
// exactly what an engine on a fresh thread gives.
TEST(HrvEngine, TheThreadsTableOfAnglesFollowsTheSeriesLength) {
    const std::string dir = std::string(VIREON_TEST_DATA) + "/mitdb/";
    std::vector<EntryFixture> series;
    for (const char* name : {"mitdb-100-000.ref", "mitdb-105-000.ref", "mitdb-100-000.ref"}) {
        const auto s = testing::LoadRefSeries(dir + name);
        series.emplace_back(s.intervals, s.types, ConfigWith(2, 500, 16), s.firstBeat);
    }
    auto run = [](EntryFixture& f) {
        f.Bind();
        CHrvEngine engine;
        engine.HRV(f.entry, true);
        return f.entry.hrv;
    };
    std::vector<HrvResult> here;
    for (EntryFixture& f : series) here.push_back(run(f));
    ASSERT_NE(here[0].N, here[1].N) << "the two series must differ in length";
    for (size_t i = 0; i < series.size(); ++i) {
        HrvResult fresh;
        std::thread([&] { fresh = run(series[i]); }).join();
        EXPECT_EQ(fresh.N, here[i].N) << i;
        EXPECT_EQ(std::memcmp(fresh.value, here[i].value, sizeof fresh.value), 0) << i;
    }
}

TEST(HrvEngine, MemoryStaysFarBelowAMegabyte) {
    const auto s = testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-100-000.ref");
    EntryFixture f(s.intervals, s.types, ConfigWith(2, 500, 16), s.firstBeat);
    CHrvEngine engine;
    engine.HRV(f.entry, true);
    EXPECT_LT(engine.MemoryBytes(), 512u * 1024u);
}

}  // namespace
}  // namespace vireon
