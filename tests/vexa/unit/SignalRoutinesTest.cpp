/*
 * Checks the free vexa routines (single-window and range min/max, morphological opening and
 * closing, ReproducibleExp) and the protected CVexaI stages Coefficient and WaveletFilter, reached
 * through VexaProbe. Hand-built inputs pin exact values and edges. Seeded random inputs compare
 * the fast routines bit for bit against direct definitions built from the single-window routines.
 * Two rules recur: the window routines start from 10000 and -10000, and the morphological filters
 * write only the centres w through n - w - 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "unit/VexaProbe.h"
#include "vexa/SignalRoutines.h"

using vexa_test::VexaProbe;

namespace {

TEST(WindowMinMax, EmptyWindowGivesTheStartValues) {
    const float v[1] = {5};
    // A zero-length window returns the start value unchanged: 10000 for the minimum and -10000 for
    // the maximum. The 20000 below shows real data is not clamped to those start values.
    EXPECT_EQ(vexa::WindowMin(v, 0), 10000.0f);
    EXPECT_EQ(vexa::WindowMax(v, 0), -10000.0f);
    const float w[4] = {3, -7, 20000, 1};
    EXPECT_EQ(vexa::WindowMin(w, 4), -7.0f);
    EXPECT_EQ(vexa::WindowMax(w, 4), 20000.0f);
}

TEST(Morph, OpeningRemovesNarrowPeaksAndClosingNarrowDips) {
    const int n = 60;
    std::vector<float> x(n, 10.0f);
    x[30] = 50.0f;   // one-sample peak
    x[40] = -30.0f;  // one-sample dip
    std::vector<float> open(n, 0.0f), close(n, 0.0f);
    // With half-width 2, the opening (min then max) flattens the one-sample peak at 30, and the
    // closing (max then min) flattens the dip at 40. Each leaves the other feature as it was.
    ASSERT_TRUE(vexa::MorphOpen(x.data(), open.data(), n, 2));
    ASSERT_TRUE(vexa::MorphClose(x.data(), close.data(), n, 2));
    EXPECT_EQ(open[30], 10.0f);
    EXPECT_EQ(close[40], 10.0f);
    EXPECT_EQ(open[40], -30.0f);  // the dip survives the opening
    EXPECT_EQ(close[30], 50.0f);  // the peak survives the closing
}

TEST(Morph, WritesOnlyCentresWToNMinusWMinus2) {
    const int n = 30, w = 3;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i % 7);
    std::vector<float> out(n, 777.0f);
    ASSERT_TRUE(vexa::MorphOpen(x.data(), out.data(), n, w));
    for (int i = 0; i < n; ++i) {
        // With n = 30 and w = 3 the written range is 3 through 25. Every other sample keeps its
        // 777 fill.
        const bool written = i >= w && i <= n - w - 2;
        EXPECT_EQ(out[i] == 777.0f, !written) << i;
    }
}

TEST(Morph, SecondPassReadsOnlyComputedEntries) {
    // Rising ramp: the opening of a ramp is the ramp. At the first centre the
    // second pass sees only computed minima (i-w is not computed), so no
    // undefined or zero entry can pull the result.
    const int n = 40, w = 5;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = 100.0f + i;
    std::vector<float> out(n, 0.0f);
    ASSERT_TRUE(vexa::MorphClose(x.data(), out.data(), n, w));
    // Closing: max then min. First pass T[i] = x[i+w]; second pass at i=w takes
    // min over T[w..2w] = x[2w].
    EXPECT_EQ(out[w], x[2 * w]);
    // Away from both edges, the closing of a monotone ramp reproduces the ramp exactly.
    for (int i = 2 * w; i <= n - 2 * w - 2; ++i) EXPECT_EQ(out[i], x[i]) << i;
}

TEST(Coefficient, SelfAndNegatedAndConstant) {
    VexaProbe probe;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 50.0f);
    std::vector<float> a(150), neg(150), flat(150, 3.0f);
    for (int i = 0; i < 150; ++i) {
        a[i] = noise(rng) + 1000.0f;
        neg[i] = -a[i];
    }
    // A series correlated with itself gives 1 and with its negation -1. A constant series on
    // either side gives NaN, since its spread is zero.
    EXPECT_FLOAT_EQ(probe.Coefficient(a.data(), a.data(), 150), 1.0f);
    EXPECT_FLOAT_EQ(probe.Coefficient(a.data(), neg.data(), 150), -1.0f);
    EXPECT_TRUE(std::isnan(probe.Coefficient(a.data(), flat.data(), 150)));
    EXPECT_TRUE(std::isnan(probe.Coefficient(flat.data(), a.data(), 150)));
    // NaN never beats a best correlation.
    EXPECT_FALSE(probe.Coefficient(flat.data(), flat.data(), 150) > -1.0f);
}

TEST(Coefficient, IsTheSignedSquareOfPearson) {
    VexaProbe probe;
    std::vector<float> a = {1, -1, 1, -1}, b = {2, 0, 0, -2};
    // Here ma = mb = 0, sab = 2 + 0 + 0 + 2 = 4, saa = 4 and sbb = 8. That gives r = 4 / sqrt(32)
    // ≈ 0.707 and r * r = 0.5. Negating b into c gives -0.5, so the sign of r is kept on the
    // square.
    double ma = 0, mb = 0;
    for (int i = 0; i < 4; ++i) ma += a[i] / 4.0, mb += b[i] / 4.0;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < 4; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    const double r = sab / std::sqrt(saa * sbb);
    EXPECT_NEAR(probe.Coefficient(a.data(), b.data(), 4), r * r, 1e-6);
    std::vector<float> c = {-2, 0, 0, 2};
    EXPECT_NEAR(probe.Coefficient(a.data(), c.data(), 4), -r * r, 1e-6);
}

TEST(WaveletFilter, IgnoresOffsetAndGivesTapsForAnImpulse) {
    VexaProbe probe;
    std::vector<float> flat(150, 1234.0f), out(150);
    probe.WaveletFilter(flat.data(), out.data());
    // A constant 1234 gives exact zeros from sample 13 on, because the 14 taps below sum to 0 (44
    // positive against 44 negative). Only the first samples, whose window reaches before the
    // start, are nonzero.
    for (int i = 13; i < 150; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_NE(out[0], 0.0f);  // partial windows at the start

    std::vector<float> impulse(150, 0.0f);
    // An impulse of 32 at sample 10 reproduces the 14 taps at samples 10 through 23, with zeros at
    // 9 and 24. Each output sample therefore depends on its own input and the 13 before it.
    impulse[10] = 32.0f;
    probe.WaveletFilter(impulse.data(), out.data());
    const float taps[14] = {1, 3, 6, 10, 11, 9, 4, -4, -9, -11, -10, -6, -3, -1};
    for (int k = 0; k < 14; ++k) EXPECT_EQ(out[10 + k], taps[k]) << k;
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_EQ(out[24], 0.0f);
}

TEST(ReproducibleExp, MatchesTheLibraryExpClosely) {
    // The relative error stays within 1e-14 for zero, small and large negative arguments, and a
    // few positive ones.
    for (double x : {0.0, -1e-8, -0.1, -0.5, -1.0, -2.5, -10.0, -50.0, -700.0, 1.0, 3.3}) {
        const double expected = std::exp(x);
        EXPECT_NEAR(vexa::ReproducibleExp(x) / expected, 1.0, 1e-14) << x;
    }
    // Very negative arguments underflow to exactly 0, and NaN passes through.
    EXPECT_EQ(vexa::ReproducibleExp(-1e6), 0.0);
    EXPECT_TRUE(std::isnan(vexa::ReproducibleExp(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace

namespace {

TEST(WindowRange, SameAsTheSingleWindowRoutines) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);  // beyond the start values too
    std::vector<float> x(1200);
    for (float& v : x) v = value(rng);
    // Two signed zeros side by side: the memcmp checks below require the range routines to return
    // the same zero as the single-window routines.
    x[300] = -0.0f;
    x[301] = 0.0f;
    for (int half : {2, 4, 5}) {
        std::vector<float> mins(x.size(), 1.0f), maxs(x.size(), 1.0f);
        // Centres from half through size - half - 1 keep every window inside x.
        const int first = half, last = static_cast<int>(x.size()) - half - 1;
        vexa::WindowMinRange(x.data(), mins.data(), first, last, half);
        vexa::WindowMaxRange(x.data(), maxs.data(), first, last, half);
        for (int i = first; i <= last; ++i) {
            const float a = vexa::WindowMin(&x[i - half], 2 * half + 1);
            const float b = vexa::WindowMax(&x[i - half], 2 * half + 1);
            ASSERT_EQ(std::memcmp(&mins[i], &a, 4), 0) << half << " " << i;
            ASSERT_EQ(std::memcmp(&maxs[i], &b, 4), 0) << half << " " << i;
        }
        // The entries just outside first..last keep their 1.0 fill, so the range routines write
        // only the requested centres.
        EXPECT_EQ(mins[first - 1], 1.0f);
        EXPECT_EQ(maxs[last + 1], 1.0f);
    }
}

TEST(Morph, SameAsTheDirectDefinition) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    // For n = 3 and either w, hi falls below lo, so nothing is written and both buffers keep their
    // fill of 3.
    for (int n : {3, 9, 14, 25, 400}) {
        std::vector<float> x(n);
        for (float& v : x) v = value(rng);
        for (int w : {2, 5}) {
            std::vector<float> fast(n, 3.0f), direct(n, 3.0f), t(n, 0.0f);
            ASSERT_TRUE(vexa::MorphOpen(x.data(), fast.data(), n, w));
            // Direct definition: a minimum at each written centre, then a maximum over those
            // minima. The fast opening must match it exactly.
            const int lo = w, hi = n - w - 2;
            for (int i = lo; i <= hi; ++i) t[i] = vexa::WindowMin(&x[i - w], 2 * w + 1);
            for (int i = lo; i <= hi; ++i) {
                // Clipping to lo..hi means the second pass near the edges reads only computed
                // minima, never the zero fill of t.
                const int a = std::max(lo, i - w), b = std::min(hi, i + w);
                direct[i] = vexa::WindowMax(&t[a], b - a + 1);
            }
            EXPECT_EQ(fast, direct) << "n " << n << " w " << w;
        }
    }
}

}  // namespace
