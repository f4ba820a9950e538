#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"

namespace vireon {
namespace {

using namespace hrv_index;

// The transform as written down: every angle formed where it is used.
std::vector<float> DirectPower(const std::vector<float>& x, int n) {
    std::vector<float> p(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        float re = 0.0f, im = 0.0f;
        for (int j = 0; j < n; ++j) {
            const float xj = j < static_cast<int>(x.size()) ? x[j] : 0.0f;
            const float theta = static_cast<float>(k * j) * 6.28314f / static_cast<float>(n);
            re += xj * std::cos(theta);
            im += xj * std::sin(theta);
        }
        p[k] = re * re + im * im;
    }
    return p;
}

// Two sines (freq and 0.31 Hz) and a little white noise, so every bin has power.
std::vector<float> Wave(int n, float freq, float amplitude, float offset = 0.0f) {
    std::vector<float> y(static_cast<size_t>(n));
    uint32_t state = 2024;
    for (int i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        y[i] = offset + amplitude * std::sin(6.2831853f * freq * static_cast<float>(i)) +
               0.3f * amplitude * std::sin(6.2831853f * 0.31f * static_cast<float>(i) + 1.0f) + 4.0f * noise;
    }
    return y;
}

TEST(PowerSpectrum, SharedAnglesGiveTheSameBitsAsTheDirectTransform) {
    struct Case {
        int n;
        int length;  // non-zero samples; the rest is zero padding
    };
    // 300 and 361 use the shared table, 400 is past it; 17 is an AR filter.
    for (const Case c : {Case{300, 300}, Case{300, 17}, Case{361, 361}, Case{400, 400}, Case{51, 51}}) {
        SCOPED_TRACE(c.n);
        const auto x = Wave(c.length, 0.1f, 25.0f, 3.0f);
        CHrvEngine engine;
        std::vector<float> p(static_cast<size_t>(c.n));
        engine.PowerSpectrum(x, p);
        const auto expected = DirectPower(x, c.n);
        ASSERT_EQ(std::memcmp(p.data(), expected.data(), p.size() * sizeof(float)), 0);
        // A second transform of the same length reuses the angles.
        engine.PowerSpectrum(x, p);
        ASSERT_EQ(std::memcmp(p.data(), expected.data(), p.size() * sizeof(float)), 0);
    }
}

TEST(BurgAR, RecoversASecondOrderProcess) {
    // y[i] = 1.2 y[i-1] - 0.6 y[i-2] + e[i]: prediction-error filter (1, -1.2, 0.6).
    std::vector<float> y(4000, 0.0f);
    uint32_t state = 12345;
    for (size_t i = 2; i < y.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float e = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        y[i] = 1.2f * y[i - 1] - 0.6f * y[i - 2] + e;
    }
    std::vector<float> a(3);
    CHrvEngine::BurgAR(y, a);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_NEAR(a[1], -1.2f, 0.05f);
    EXPECT_NEAR(a[2], 0.6f, 0.05f);
}

TEST(BurgAR, SeriesWithoutPowerGivesTheIdentityFilter) {
    std::vector<float> a(17, 9.0f);
    CHrvEngine::BurgAR(std::vector<float>(300, 800.0f), a);
    EXPECT_EQ(a[0], 1.0f);
    for (size_t j = 1; j < a.size(); ++j) EXPECT_EQ(a[j], 0.0f);
}

// A wave at 0.1 Hz (LF) with a smaller one at 0.31 Hz (HF): the bands see them.
TEST(SpectrumAnalysis, BandsSeeWhereThePowerIs) {
    CHrvEngine engine;
    // The engine's settings come from an entry; a short run sets them.
    testing::EntryFixture f(testing::Repeat(200, 10), testing::Repeat(1, 10));
    engine.HRV(f.entry, true);
    auto y = Wave(300, 0.1f, 30.0f, 800.0f);
    engine.SpectrumAnalysis(y, false);
    for (int block : {FftRaw, ArRaw}) {
        const float* v = engine.Result().value + block;
        EXPECT_GT(v[BandLF], 2.0f * v[BandHF]) << block;
        EXPECT_GT(v[BandHF], 10.0f * v[BandVLF]) << block;
        EXPECT_GT(v[BandLFnu], 50.0f) << block;
        EXPECT_NEAR(v[BandLFnu] + v[BandHFnu], 100.0f * (v[BandLF] + v[BandHF]) / (v[BandTotal] - v[BandVLF]),
                    1e-3);
        EXPECT_FLOAT_EQ(v[BandLFHF], v[BandLF] / v[BandHF]);
    }
    // The FFT total over the bins below N/2 is about half the variance of the series.
    const float variance = 30.0f * 30.0f / 2.0f + 9.0f * 9.0f / 2.0f;
    EXPECT_NEAR(engine.Result().value[static_cast<int>(FftRaw) + BandTotal], variance / 2.0f,
                0.1f * variance);
    ASSERT_EQ(engine.Spectrum(kFftRaw).size(), 300u);
    ASSERT_EQ(engine.Spectrum(kArRaw).size(), 300u);
    EXPECT_TRUE(engine.Spectrum(kFftDetrended).empty());
}

// Band membership in single precision at N = 300 with the standard bands:
// VLF bins 1..11, LF 12..44 (0.04 Hz is bin 12), HF 45..119 (0.15 Hz is bin 45),
// total 0..120 (0.4 Hz is bin 120).
TEST(SpectrumAnalysis, SharedBandEdgesGoToTheUpperBand) {
    CHrvEngine engine;
    testing::EntryFixture f(testing::Repeat(200, 10), testing::Repeat(1, 10));
    engine.HRV(f.entry, true);
    auto y = Wave(300, 0.07f, 20.0f, 800.0f);
    engine.SpectrumAnalysis(y, true);
    const float df = 1.0f / 300.0f;
    for (const auto& [block, which] :
         {std::pair{FftDetrended, kFftDetrended}, std::pair{ArDetrended, kArDetrended}}) {
        const auto& p = engine.Spectrum(which);
        // The band sums over the expected bins, added in the engine's order.
        auto sum = [&p, df](int from, int to) {
            float s = 0.0f;
            for (int k = from; k <= to; ++k) s += p[k];
            return s * df;
        };
        const float* v = engine.Result().value + block;
        EXPECT_EQ(v[BandVLF], sum(1, 11));
        EXPECT_EQ(v[BandLF], sum(12, 44));
        EXPECT_EQ(v[BandHF], sum(45, 119));
        EXPECT_EQ(v[BandTotal], sum(0, 120));
        // The edge bins carry power, so a misplaced one would change the sums.
        EXPECT_GT(p[12], 0.0f);
        EXPECT_GT(p[45], 0.0f);
        EXPECT_GT(p[120], 0.0f);
        EXPECT_NE(v[BandHF], sum(46, 119));
        EXPECT_NE(v[BandTotal], sum(0, 119));
    }
}

TEST(SpectrumAnalysis, VlfFromZeroHertzTakesTheArValueAtZero) {
    AnalysisConfig c = DefaultAnalysisConfig();
    c.VLF1 = 0.0f;
    testing::EntryFixture f(testing::Repeat(200, 10), testing::Repeat(1, 10), c);
    CHrvEngine engine;
    engine.HRV(f.entry, true);
    auto y = Wave(300, 0.07f, 20.0f, 800.0f);
    engine.SpectrumAnalysis(y, false);
    const auto& fft = engine.Spectrum(kFftRaw);
    const auto& ar = engine.Spectrum(kArRaw);
    EXPECT_LT(fft[0], 1e-3f * fft[21]);  // the mean is removed
    EXPECT_GT(ar[0], 0.0f);
    double vlf = 0;
    for (int k = 0; k <= 11; ++k) vlf += ar[k];
    EXPECT_NEAR(engine.Result().value[static_cast<int>(ArRaw) + BandVLF], vlf / 300.0, 1e-4 * vlf / 300.0);
}

TEST(ResampleRR, GridAndExcludedNeighbourhoods) {
    struct Case {
        const char* name;
        int intervals;
        float intervalMs;
        std::vector<int> nonNormal;
        int expectedN;
    };
    const Case cases[] = {
        // 375 x 800 ms: the grid runs from 0 to 299.2 s in whole seconds.
        {"five minutes", 375, 800.0f, {}, 300},
        // Around interval 100 of 1000 ms: t[99] = 99 s .. t[101] = 101 s, both ends included.
        {"one non-normal", 300, 1000.0f, {100}, 297},
        // 800 ms: 79.2 s .. 80.8 s holds only the point at 80 s.
        {"short neighbourhood", 375, 800.0f, {100}, 299},
        // The first and the last interval exclude nothing.
        {"ends", 375, 800.0f, {0, 374}, 300},
        // Two neighbouring non-normal intervals: one joined stretch, 98 s .. 102 s.
        {"adjacent", 300, 1000.0f, {99, 101}, 295},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> rr(static_cast<size_t>(c.intervals), c.intervalMs), types(rr.size(), 1.0f),
            t(rr.size());
        for (int i : c.nonNormal) types[i] = 0.0f;
        for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] + rr[i - 1];
        std::vector<float> y;
        EXPECT_EQ(CHrvEngine::ResampleRR(t, rr, types, y), c.expectedN);
        ASSERT_EQ(y.size(), static_cast<size_t>(c.expectedN));
        for (float v : y) ASSERT_NEAR(v, c.intervalMs, 1e-3f);
    }
}

TEST(ResampleRR, SplineFollowsASmoothSeries) {
    // Knots every 800 ms on a slow sine; the spline at whole seconds is close to it.
    const int n = 200;
    std::vector<float> t(n), rr(n), types(n, 1.0f);
    for (int i = 0; i < n; ++i) {
        t[i] = 800.0f * static_cast<float>(i);
        rr[i] = 800.0f + 50.0f * std::sin(t[i] / 10000.0f);
    }
    std::vector<float> y;
    const int got = CHrvEngine::ResampleRR(t, rr, types, y);
    ASSERT_EQ(got, 160);
    for (int g = 0; g < got; ++g)
        EXPECT_NEAR(y[g], 800.0f + 50.0f * std::sin(1000.0f * static_cast<float>(g) / 10000.0f), 0.05f) << g;
}

}  // namespace
}  // namespace vireon
