#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "unit/VexaProbe.h"
#include "vexa/Spline.h"

using vexa_test::VexaProbe;

namespace {

struct IsoCase {
    const char* name;
    std::vector<float> window;
    int expected;
};

std::vector<float> Ramp(float step) {
    std::vector<float> w(50);
    for (int i = 0; i < 50; ++i) w[i] = step * i;
    return w;
}

std::vector<float> FlatOnlyAround(int centre) {
    // Steep everywhere except samples centre-2..centre+1 (three small slopes end at centre+1).
    auto w = Ramp(20.0f);
    for (int i = centre - 1; i <= centre + 1; ++i) w[i] = w[centre - 2];
    for (int i = centre + 2; i < 50; ++i) w[i] = w[centre + 1] + 20.0f * (i - centre - 1);
    return w;
}

class IsoPoint : public ::testing::TestWithParam<IsoCase> {};

TEST_P(IsoPoint, NearestFlatStretchBeforeThePeak) {
    VexaProbe probe;
    probe.m_fGain = 0.075f;
    auto w = GetParam().window;
    EXPECT_EQ(probe.GetISOpoint(w.data()), GetParam().expected);
}

// With gain 0.075 a slope counts as flat below 6.67 units per sample.
INSTANTIATE_TEST_SUITE_P(Windows, IsoPoint,
                         ::testing::Values(IsoCase{"flat", std::vector<float>(50, 123.0f), 47},
                                           IsoCase{"gentle", Ramp(6.0f), 47},
                                           IsoCase{"steep", Ramp(7.0f), 30},
                                           IsoCase{"flatAt30", FlatOnlyAround(30), 30},
                                           IsoCase{"flatAt20", FlatOnlyAround(20), 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CubicSpline, LinearDataGivesAStraightLineAlsoBeyondTheKnots) {
    const float xs[4] = {10, 30, 45, 80};
    float ys[4], y2[4], work[4];
    for (int k = 0; k < 4; ++k) ys[k] = 5.0f + 0.5f * xs[k];
    ASSERT_TRUE(vexa::CubicSpline(xs, ys, y2, work, 4));
    for (float t : {10.0f, 20.0f, 44.0f, 80.0f, 95.0f})
        EXPECT_NEAR(vexa::SplineValue(xs, ys, y2, 4, t), 5 + 0.5 * t, 1e-4);
}

TEST(CubicSpline, FailsOnEqualNeighbours) {
    const float xs[3] = {1, 5, 5}, ys[3] = {0, 1, 2};
    float y2[3], work[3];
    EXPECT_FALSE(vexa::CubicSpline(xs, ys, y2, work, 3));
    EXPECT_FALSE(vexa::CubicSpline(xs, ys, y2, work, 1));
}

TEST(CubicSpline, NaturalEndsAndInterpolation) {
    const float xs[5] = {0, 10, 20, 30, 40}, ys[5] = {0, 10, -5, 3, 8};
    float y2[5], work[5];
    ASSERT_TRUE(vexa::CubicSpline(xs, ys, y2, work, 5));
    EXPECT_EQ(y2[0], 0.0f);
    EXPECT_EQ(y2[4], 0.0f);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(vexa::SplineValue(xs, ys, y2, 5, xs[k]), ys[k], 1e-4) << k;
}

// Beats on a baseline: flat stretches before each spike carry the baseline.
struct BaselineFixture {
    std::vector<float> x;
    std::vector<int> beats;
    BaselineFixture(int total, float (*baseline)(int)) : x(static_cast<size_t>(total)) {
        for (int i = 0; i < total; ++i) x[i] = baseline(i);
        beats = vexa_test::RegularBeats(150, 200, (total - 300) / 200);
        // The spike starts 3 sigma before the peak: the flat stretch lies before it.
        for (int p : beats) vexa_test::AddSpike(x, p, 800.0f, 2.0f);
    }
};

TEST(RemoveBaseline, ConstantOffsetIsRemovedEntirely) {
    BaselineFixture f(6000, [](int) { return 700.0f; });
    VexaProbe probe;
    probe.SetOutputLength(6000);
    probe.m_fGain = 0.075f;
    probe.RemoveBaseline(f.x.data(), f.beats.data(), static_cast<int>(f.beats.size()));
    for (int i : {0, 10, 100, 3000, 5999}) EXPECT_NEAR(f.x[i], 0.0f, 1e-3f) << i;
    EXPECT_NEAR(f.x[f.beats[5]], 800.0f, 1e-2f);
}

TEST(RemoveBaseline, RampBeforeTheFirstKnotIsHeldAndAfterTheLastExtended) {
    // A slow linear drift (flat by the slope rule): the spline is the line; samples
    // before the first knot are shifted by the first knot's value, samples after
    // the last knot follow the extended line.
    BaselineFixture f(6000, [](int i) { return 0.5f * i; });
    const auto before = f.x;
    VexaProbe probe;
    probe.SetOutputLength(6000);
    probe.m_fGain = 0.075f;
    probe.RemoveBaseline(f.x.data(), f.beats.data(), static_cast<int>(f.beats.size()));
    // The first knot lies 18 to 47 samples before the first peak.
    const int p = f.beats[0];
    const float shift = before[0] - f.x[0];
    EXPECT_GE(shift, before[p - 47]);
    EXPECT_LE(shift, before[p - 18]);
    for (int i = 0; i < p - 47; ++i) ASSERT_EQ(before[i] - f.x[i], shift) << i;
    for (int i = f.beats.back() + 20; i < 6000; ++i) ASSERT_NEAR(f.x[i], 0.0f, 0.05f) << i;
}

TEST(RemoveBaseline, RepeatedBeatDoesNotStopTheRemoval) {
    // A knot that is not after the previous one is dropped instead of failing the spline.
    BaselineFixture f(6000, [](int) { return -250.0f; });
    f.beats.insert(f.beats.begin() + 3, f.beats[3]);
    VexaProbe probe;
    probe.SetOutputLength(6000);
    probe.m_fGain = 0.075f;
    probe.RemoveBaseline(f.x.data(), f.beats.data(), static_cast<int>(f.beats.size()));
    EXPECT_NEAR(f.x[3000], 0.0f, 1e-3f);
}

TEST(RemoveBaseline, SingleKnotLeavesTheSignal) {
    std::vector<float> x(400, 9.0f);
    const auto before = x;
    int beat = 200;
    VexaProbe probe;
    probe.SetOutputLength(400);
    probe.m_fGain = 0.075f;
    probe.RemoveBaseline(x.data(), &beat, 1);
    EXPECT_EQ(x, before);
}

}  // namespace

namespace {

TEST(CubicSpline, FillWalkEqualsBisection) {
    const float xs[6] = {3, 17, 40, 41, 90, 130};
    const float ys[6] = {5, -3, 8, 9, 0, 2};
    float y2[6], work[6];
    ASSERT_TRUE(vexa::CubicSpline(xs, ys, y2, work, 6));
    std::vector<float> filled(200, 0.0f);
    vexa::SplineFill(xs, ys, y2, 6, 3, 200, filled.data());
    for (int i = 3; i < 200; ++i) {
        const float v = vexa::SplineValue(xs, ys, y2, 6, static_cast<float>(i));
        ASSERT_EQ(std::memcmp(&filled[i], &v, 4), 0) << i;
    }
}

}  // namespace
