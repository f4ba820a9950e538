/*
 * Checks the library's Filter and AdaptiveHPF on constants and on sines sampled at kRate. Filter
 * results are measured only after a skipped start (27 or 100 samples) so the settling transient is
 * excluded. Sines are centred on 1300, the value the constant test shows Filter subtracts. The
 * low-pass response is isolated by dividing each measured gain by NotchGain, the notch's own gain
 * at that frequency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "unit/VexaProbe.h"

using vexa_test::VexaProbe;

namespace {

constexpr double kRate = 250.0;

std::vector<float> Sine(int total, double hz, float amplitude, float offset) {
    std::vector<float> x(static_cast<size_t>(total));
    for (int j = 0; j < total; ++j)
        x[j] = offset + amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * j / kRate));
    return x;
}

// Root mean square over the half-open range [from, to).
double Rms(const std::vector<float>& x, int from, int to) {
    double sum = 0;
    for (int j = from; j < to; ++j) sum += static_cast<double>(x[j]) * x[j];
    return std::sqrt(sum / (to - from));
}

// Gain of the notch pass alone at a frequency: 0.5335 * |2 cos(w) - 0.1256|.
double NotchGain(double hz) {
    // At 0 Hz this gives 0.5335 * 1.8744, about 1.
    return 0.53350407 * std::fabs(2 * std::cos(2 * std::numbers::pi * hz / kRate) - 0.1256);
}

TEST(Filter, ConstantInputComesOutAsTapSumTimesOffsetFreeValue) {
    for (float v : {1300.0f, 1838.0f, 3000.0f, 0.0f}) {
        VexaProbe probe;
        std::vector<float> x(200, v);
        probe.SetOutputLength(200);
        probe.Filter(x.data());
        // Only samples from 27 on are checked, after the start has settled.
        for (int j = 27; j < 200; ++j)
            ASSERT_NEAR(x[j], 1.0044f * (v - 1300.0f), 0.02f) << "v " << v << " j " << j;
    }
}

TEST(Filter, SixtyHertzIsNotched) {
    VexaProbe probe;
    const int total = 5000;
    auto x = Sine(total, 60.0, 1000.0f, 1300.0f);
    probe.SetOutputLength(total);
    probe.Filter(x.data());
    // An RMS under 0.1 is 1e-4 of the input amplitude.
    EXPECT_LT(Rms(x, 100, total), 1000.0 * 1e-4);
}

struct GainCase {
    double hz;
    double low;  // bounds of the low-pass gain
    double high;
};

class FilterGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(FilterGain, LowPassResponse) {
    const auto c = GetParam();
    VexaProbe probe;
    const int total = 20000;
    auto x = Sine(total, c.hz, 1000.0f, 1300.0f);
    probe.SetOutputLength(total);
    probe.Filter(x.data());
    // A sine of amplitude 1000 has an RMS of about 707.1. Dividing by that and by the notch gain
    // leaves the gain of the rest of the filter.
    const double gain = Rms(x, 100, total) / (1000.0 / std::sqrt(2.0)) / NotchGain(c.hz);
    EXPECT_GE(gain, c.low) << c.hz << " Hz";
    EXPECT_LE(gain, c.high) << c.hz << " Hz";
}

// 1 to 40 Hz passes nearly unchanged, 50 Hz is partly cut, and 70 Hz and above must fall below
// 0.001.
INSTANTIATE_TEST_SUITE_P(Frequencies, FilterGain,
                         ::testing::Values(GainCase{1, 0.995, 1.01}, GainCase{10, 0.995, 1.01},
                                           GainCase{25, 0.995, 1.01}, GainCase{40, 0.99, 1.01},
                                           GainCase{50, 0.65, 0.75}, GainCase{70, 0, 0.001},
                                           GainCase{90, 0, 0.001}, GainCase{120, 0, 0.001}));

TEST(AdaptiveHPF, ConstantStartsAtItsValueAndDecays) {
    VexaProbe probe;
    const float v = 500.0f;
    std::vector<float> x(3000, v);
    probe.SetOutputLength(3000);
    probe.AdaptiveHPF(x.data());
    // The first sample comes out unchanged.
    EXPECT_EQ(x[0], v);
    for (int j : {1, 10, 100, 1000, 2999}) {
        // Geometric decay by a fixed factor per sample. At j = 1000 this is about 500 * 0.081,
        // roughly 40, and the tolerance is 0.5.
        const double expected = v * std::pow(1.0 - 0.0025132562, j);
        EXPECT_NEAR(x[j], expected, 1e-3 * v) << j;
    }
}

}  // namespace
