/*
 * Checks the library's anisotropic smoothing against PlainAnisotropic, a scalar loop following the
 * same steps, requiring equality for every sample. Further tests check that the ends and short
 * inputs are untouched and that noise shrinks while spikes survive. ContrastScale and
 * DiffusionStep are also tested on their own. NoisyBeats builds the shared input from a seeded
 * generator, so every run sees the same data. Each test sets the probe's output length before
 * calling Anisotropic, because that length is what the smoothing works over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "unit/VexaProbe.h"
#include "vexa/Diffusion.h"
#include "vexa/SignalRoutines.h"

using vexa_test::VexaProbe;

namespace {

// The smoothing written as plainly as possible: fresh T every pass, copied back.
// Kept scalar so the library's vectorised passes are checked against it.
__attribute__((optimize("no-tree-vectorize"))) void PlainAnisotropic(std::vector<float>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<float> e(n, 0.0f), g(n, 0.0f), t(n, 0.0f);
    // Min, max, max, then min over 11-sample windows, with e and g alternating as scratch. Only
    // 5..n-6 is written, so every window of five samples either side stays inside the buffer.
    for (int i = 5; i <= n - 6; ++i) e[i] = vexa::WindowMin(&x[i - 5], 11);
    for (int i = 5; i <= n - 6; ++i) g[i] = vexa::WindowMax(&e[i - 5], 11);
    for (int i = 5; i <= n - 6; ++i) e[i] = vexa::WindowMax(&g[i - 5], 11);
    for (int i = 5; i <= n - 6; ++i) g[i] = vexa::WindowMin(&e[i - 5], 11);
    // e now holds the absolute residual between the input and that filtered signal.
    for (int i = 5; i <= n - 6; ++i) e[i] = std::fabs(x[i] - g[i]);
    int h[100] = {};
    // Residuals are rounded to the nearest integer bin by adding 0.5 and truncating. Anything from
    // 99.5 up lands in bin 99.
    for (int i = 5; i <= n - 6; ++i) {
        const float b = e[i] + 0.5f;
        ++h[b >= 100.0f ? 99 : static_cast<int>(b)];
    }
    int k = 0;
    long sum = 0;
    while (sum < 0.9 * n && k < 90) sum += h[k++];
    const float kappa = k > 4 ? static_cast<float>(k) : 4.0f;
    for (int i = 5; i <= n - 6; ++i) {
        // m is the largest residual within four samples either side. The conductance is
        // exp(-(m/kappa)^2): 1 for a zero residual, near 0 next to a large residual such as a
        // spike, so spikes are left mostly unsmoothed.
        const float m = vexa::WindowMax(&e[i - 4], 9);
        g[i] = static_cast<float>(vexa::ReproducibleExp(-(m * m) / (kappa * kappa)));
    }
    // 200 explicit steps of size 0.1. Each pass writes all of t before copying it back, so every
    // sample is updated only from the previous pass's values.
    for (int pass = 0; pass < 200; ++pass) {
        for (int i = 5; i <= n - 6; ++i)
            t[i] = x[i] + 0.1f * (g[i] * (x[i + 1] - x[i]) - g[i] * (x[i] - x[i - 1]));
        for (int i = 5; i <= n - 6; ++i) x[i] = t[i];
    }
}

std::vector<float> NoisyBeats(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    // Spikes of height 120 start at sample 60 and repeat every 190 samples, n / 190 of them.
    // Gaussian noise of sigma 3 is then added.
    auto x = vexa_test::SpikeTrain(n, vexa_test::RegularBeats(60, 190, n / 190), 120.0f);
    for (float& v : x) v += noise(rng);
    return x;
}

TEST(Anisotropic, BitIdenticalToThePlainLoop) {
    // n = 12 leaves only samples 5 and 6 inside the smoothed range.
    for (int n : {12, 14, 38, 1000, 15002}) {  // the stages work on an even length
        auto x = NoisyBeats(n, static_cast<unsigned>(n));
        auto reference = x;
        VexaProbe probe;
        probe.SetOutputLength(n);
        probe.Anisotropic(x.data());
        PlainAnisotropic(reference);
        // Exact float equality, not a tolerance.
        for (int i = 0; i < n; ++i) ASSERT_EQ(x[i], reference[i]) << "n " << n << " i " << i;
    }
}

TEST(Anisotropic, LeavesFiveSamplesAtEachEnd) {
    const int n = 2000;
    auto x = NoisyBeats(n, 3);
    const auto before = x;
    VexaProbe probe;
    probe.SetOutputLength(n);
    probe.Anisotropic(x.data());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(x[i], before[i]);
        EXPECT_EQ(x[n - 1 - i], before[n - 1 - i]);
    }
    EXPECT_NE(std::memcmp(x.data(), before.data(), sizeof(float) * n), 0);  // the inside is smoothed
}

TEST(Anisotropic, ShortSignalIsLeftAlone) {
    // With ten samples the range 5..4 is empty, so nothing may change.
    std::vector<float> x = {1, 9, 2, 8, 3, 7, 4, 6, 5, 0};
    const auto before = x;
    VexaProbe probe;
    probe.SetOutputLength(10);
    probe.Anisotropic(x.data());
    EXPECT_EQ(x, before);
}

TEST(Anisotropic, SmoothsNoiseButKeepsTheSpike) {
    const int n = 4000;
    auto x = NoisyBeats(n, 11);
    VexaProbe probe;
    probe.SetOutputLength(n);
    const auto clean = vexa_test::SpikeTrain(n, vexa_test::RegularBeats(60, 190, n / 190), 120.0f);
    probe.Anisotropic(x.data());
    // The spike height stays within a few per cent; the noise between spikes shrinks.
    EXPECT_GT(x[60 + 190 * 5], 0.85f * clean[60 + 190 * 5]);
    double rough = 0;
    // Samples 150..220 lie between the spikes at 60 and 250. The mean absolute step is taken over
    // 70 steps.
    for (int i = 150; i < 220; ++i) rough += std::fabs(x[i + 1] - x[i]);
    EXPECT_LT(rough / 70, 1.0);  // white noise of sigma 3 has mean |step| of about 3.4
}

struct KappaCase {
    float residual;  // every residual
    int total;       // full length
    float kappa;
};

class ContrastScale : public ::testing::TestWithParam<KappaCase> {};

TEST_P(ContrastScale, FromTheResidualHistogram) {
    const auto c = GetParam();
    std::vector<float> e(static_cast<size_t>(c.total), c.residual);
    // The interior is 5..total-6, but the 90% target uses the full total. For example, 3.4 rounds
    // to bin 3, so k = 4 and kappa is 4.
    EXPECT_EQ(vexa::ContrastScale(e.data(), 5, c.total - 6, c.total), c.kappa);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContrastScale,
                         ::testing::Values(KappaCase{0.0f, 1000, 4.0f},     // bin 0 suffices: at least 4
                                           KappaCase{3.4f, 1000, 4.0f},     // bin 3
                                           KappaCase{4.6f, 1000, 6.0f},     // bin 5: six bins
                                           KappaCase{10.0f, 1000, 11.0f},   // bin 10
                                           KappaCase{500.0f, 1000, 90.0f},  // bin 99 never reached
                                           KappaCase{0.0f, 50, 90.0f}));    // 40 counted < 0.9*50

TEST(DiffusionStep, MatchesTheFormula) {
    std::vector<float> src = {0, 1, 4, 9, 16, 25}, g = {0, 0.5f, 1, 0.25f, 0.75f, 0}, dst(6, -1.0f);
    // Only indices 1..4 are updated; dst[0] and dst[5] must keep their -1.
    vexa::DiffusionStep(src.data(), dst.data(), g.data(), 1, 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(dst[i], src[i] + 0.1f * (g[i] * (src[i + 1] - src[i]) - g[i] * (src[i] - src[i - 1])));
    EXPECT_EQ(dst[0], -1.0f);
    EXPECT_EQ(dst[5], -1.0f);
}

}  // namespace
