#include <gtest/gtest.h>

#include <vector>

#include "unit/VexaProbe.h"

using vexa_test::VexaProbe;

namespace {

// Beats from RR intervals: first beat at `first`, then each interval in turn.
std::vector<int> FromIntervals(int first, const std::vector<int>& intervals) {
    std::vector<int> beats = {first};
    for (int rr : intervals) beats.push_back(beats.back() + rr);
    return beats;
}

struct Classified {
    std::vector<int> beats;
    std::vector<int> types;
};

Classified RunRri(const std::vector<int>& beats, std::vector<int> labels, int dominant = 0) {
    VexaProbe probe;
    probe.SetBeats(beats);
    probe.RRIAnalysis(dominant, labels.data());
    return {probe.Beats(), probe.Types()};
}

TEST(RRIAnalysis, RegularRhythmIsNormalExceptTheLastBeat) {
    // One cluster; every interval but the last starts a normal pair, so the last
    // beat has no normal interval of its own.
    const auto beats = FromIntervals(100, std::vector<int>(9, 200));
    const auto r = RunRri(beats, std::vector<int>(beats.size(), 0));
    EXPECT_EQ(r.beats, beats);
    EXPECT_EQ(r.types, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST(RRIAnalysis, PrematureBeatOfTheDominantShape) {
    // Intervals 200, 200, 200, 200, 140 (premature), 260 (compensatory), 200, 200, 200.
    const auto beats = FromIntervals(100, {200, 200, 200, 200, 140, 260, 200, 200, 200, 200});
    const auto r = RunRri(beats, std::vector<int>(beats.size(), 0));
    // Beats 4 (before the premature one) and 5 (premature) are not normal; beat 6
    // after it is normal through the following normal pair.
    EXPECT_EQ(r.types, (std::vector<int>{1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0}));
}

TEST(RRIAnalysis, OtherShapeInsideANormalIntervalIsRemoved) {
    // Dominant beats every 200; a beat of another shape 125 samples after the
    // fourth one. It lies inside a normal interval, so it is removed, although
    // it is not closer than 125 samples.
    auto beats = FromIntervals(100, std::vector<int>(9, 200));
    std::vector<int> labels(beats.size(), 0);
    beats.insert(beats.begin() + 4, beats[3] + 125);
    labels.insert(labels.begin() + 4, 1);
    const auto r = RunRri(beats, labels);
    EXPECT_EQ(r.beats, FromIntervals(100, std::vector<int>(9, 200)));
}

TEST(RRIAnalysis, OtherShapeOutsideNormalIntervalsStaysAsTypeZero) {
    // In the last interval, which starts no pair: kept, type 0.
    auto beats = FromIntervals(100, std::vector<int>(9, 200));
    std::vector<int> labels(beats.size(), 0);
    const int extra = beats[8] + 125;
    beats.insert(beats.begin() + 9, extra);
    labels.insert(labels.begin() + 9, 2);
    const auto r = RunRri(beats, labels);
    ASSERT_EQ(r.beats, beats);
    EXPECT_EQ(r.types[9], 0);
    EXPECT_EQ(r.types[8], 1);
}

TEST(RRIAnalysis, UngroupedBeatIsNeverAnRrEndpoint) {
    auto beats = FromIntervals(100, std::vector<int>(9, 200));
    std::vector<int> labels(beats.size(), 0);
    labels[9] = -1;  // the last beat belongs to no group
    const auto r = RunRri(beats, labels);
    // Dominant beats 0..8: intervals 0..6 start pairs, the last dominant interval (7) does not.
    EXPECT_EQ(r.types, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

struct BoundsCase {
    int slowInterval;   // interval of the larger cluster
    bool slowIsNormal;  // chosen by the rhythm bounds?
};

class NormalClusterBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(NormalClusterBounds, IntervalLimitsAreExclusive) {
    // Twelve slow beats, then six at 200: the slow cluster is larger; it is the
    // normal cluster only when its interval lies strictly inside 50..375.
    const auto c = GetParam();
    std::vector<int> intervals(12, c.slowInterval);
    for (int i = 0; i < 6; ++i) intervals.push_back(200);
    const auto beats = FromIntervals(100, intervals);
    const auto r = RunRri(beats, std::vector<int>(beats.size(), 0));
    EXPECT_EQ(r.types[2], c.slowIsNormal ? 1 : 0);
    EXPECT_EQ(r.types[15], c.slowIsNormal ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, NormalClusterBounds,
                         ::testing::Values(BoundsCase{375, false}, BoundsCase{374, true},
                                           BoundsCase{376, false}));

TEST(RRIAnalysis, GrowthIncludesSteadyClustersNearTheNormalOne) {
    // A steady rhythm at 200 that slows to a steady 240: two clusters 40 apart
    // on the diagonal (grown into the normal group), joined by one unsteady pair.
    std::vector<int> intervals(8, 200);
    for (int i = 0; i < 8; ++i) intervals.push_back(240);
    const auto beats = FromIntervals(100, intervals);
    const auto r = RunRri(beats, std::vector<int>(beats.size(), 0));
    // Pair (200, 240) is unsteady (|X - Y| = 40): interval 7 is not normal, but beat 7
    // ends normal interval 6 and beat 8 begins normal interval 8.
    for (size_t i = 0; i + 1 < r.types.size(); ++i) EXPECT_EQ(r.types[i], 1) << i;
    EXPECT_EQ(r.types.back(), 0);
}

// ArrhythmiaAnalysis over a spike-train signal: dominant spikes, and beats of an
// inverted shape at chosen places.
struct ShapeFixture {
    std::vector<float> x = std::vector<float>(12000, 0.0f);
    std::vector<int> beats;
    void Add(int p, float height) {
        vexa_test::AddSpike(x, p, height);
        beats.push_back(p);
    }
};

Classified RunArrhythmia(ShapeFixture& f) {
    VexaProbe probe;
    probe.SetOutputLength(static_cast<int>(f.x.size()));
    probe.m_fGain = 0.075f;
    probe.SetBeats(f.beats);
    probe.ArrhythmiaAnalysis(f.x.data());
    return {probe.Beats(), probe.Types()};
}

TEST(ArrhythmiaAnalysis, OtherShapeCloseToADominantBeatIsDropped) {
    ShapeFixture f;
    for (int k = 0; k < 30; ++k) {
        f.Add(200 + 250 * k, 400.0f);
        if (k == 10) f.Add(200 + 250 * k + 100, -400.0f);  // 100 samples after a dominant beat
    }
    const auto r = RunArrhythmia(f);
    EXPECT_EQ(r.beats.size(), 30u);
    for (int p : r.beats) EXPECT_NE(p, 200 + 250 * 10 + 100);
}

TEST(ArrhythmiaAnalysis, OtherShapeAtOneTwentyFiveStaysWhenNoNormalIntervalSpansIt) {
    // Intervals around the extra beat are irregular, so no normal interval spans it.
    ShapeFixture f;
    int p = 200;
    for (int k = 0; k < 30; ++k) {
        f.Add(p, 400.0f);
        if (k == 15) f.Add(p + 125, -400.0f);
        p += (k >= 13 && k <= 17) ? 200 + 60 * (k % 2) : 250;  // uneven stretch
    }
    const auto r = RunArrhythmia(f);
    ASSERT_EQ(r.beats.size(), 31u);
    int extraIndex = -1;
    for (size_t i = 0; i < r.beats.size(); ++i)
        if (r.beats[i] == f.beats[16]) extraIndex = static_cast<int>(i);
    ASSERT_GE(extraIndex, 0);
    EXPECT_EQ(r.types[static_cast<size_t>(extraIndex)], 0);
}

TEST(ArrhythmiaAnalysis, LastBeatNearTheEndIsDropped) {
    ShapeFixture f;
    for (int k = 0; k < 20; ++k) f.Add(200 + 250 * k, 400.0f);
    f.Add(static_cast<int>(f.x.size()) - 60, 400.0f);  // window would run past the end
    const auto r = RunArrhythmia(f);
    EXPECT_EQ(r.beats.size(), 20u);
}

}  // namespace
