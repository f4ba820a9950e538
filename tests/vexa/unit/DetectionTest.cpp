#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "unit/VexaProbe.h"

using vexa_test::VexaProbe;

namespace {

constexpr int kBlock = 15000;

struct Run {
    int start;
    int length;
    float value;
};

// A block whose feature has the given runs above the threshold and whose
// detail signal peaks at the given positions.
struct BlockFixture {
    std::vector<float> feature = std::vector<float>(kBlock, 0.0f);
    std::vector<float> detail = std::vector<float>(kBlock, 0.0f);
    void AddRun(const Run& r) {
        for (int j = r.start; j < r.start + r.length; ++j) feature[j] = r.value;
    }
};

float Estimate(VexaProbe& probe, BlockFixture& f) {
    return probe.EstimateThreshold(f.detail.data(), f.feature.data(), kBlock, 300);
}

TEST(EstimateThreshold, NoRunAboveThresholdGivesZero) {
    VexaProbe probe;
    BlockFixture f;
    f.AddRun({1000, 20, 300.0f});  // equal to the threshold is not above it
    EXPECT_EQ(Estimate(probe, f), 0.0f);
}

struct RunCase {
    std::vector<Run> runs;
    int detailPeak;
    float expected;   // threshold
    int candidateAt;  // position stored as scratch; -1 when none
};

class RunCounting : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunCounting, OnlyRunsLongerThanEightMakeACandidate) {
    const auto c = GetParam();
    VexaProbe probe;
    BlockFixture f;
    for (const auto& r : c.runs) f.AddRun(r);
    vexa_test::AddSpike(f.detail, c.detailPeak, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(Estimate(probe, f), c.expected);
    if (c.candidateAt >= 0) {
        EXPECT_EQ(probe.m_pBeatPos[0], c.candidateAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCounting,
    ::testing::Values(RunCase{{{1000, 8, 400.0f}}, 1000, 0.0f, -1},              // 8: too short
                      RunCase{{{1000, 9, 400.0f}}, 1000, 0.33f * 400.0f, 1000},  // 9: a candidate
                      // 8 then 3: the counter is not cleared between them, reaches 11 at the end
                      // of the second run; the peak is the largest of both runs.
                      RunCase{{{1000, 8, 400.0f}, {1020, 3, 500.0f}}, 1015, 0.33f * 500.0f, 1015},
                      RunCase{{{1000, 4, 400.0f}, {1010, 4, 500.0f}}, 1005, 0.0f, -1},  // 8 in all
                      RunCase{{{80, 12, 400.0f}}, 85, 0.0f, -1},          // within 100 of the start
                      RunCase{{{14905, 12, 400.0f}}, 14910, 0.0f, -1}));  // within 100 of the end

TEST(EstimateThreshold, UsesThePeaksOfTheLargestShapeGroup) {
    VexaProbe probe;
    BlockFixture f;
    // Ten beats of one shape with feature peak 1000, three of another shape with 5000.
    for (int k = 0; k < 10; ++k) {
        const int g = 500 + 400 * k;
        f.AddRun({g - 5, 12, 1000.0f});
        vexa_test::AddSpike(f.detail, g, 100.0f);
    }
    for (int k = 0; k < 3; ++k) {
        const int g = 6000 + 400 * k;
        f.AddRun({g - 5, 12, 5000.0f});
        vexa_test::AddSpike(f.detail, g, 100.0f);
        vexa_test::AddSpike(f.detail, g + 20, -300.0f);
    }
    EXPECT_FLOAT_EQ(Estimate(probe, f), 0.33f * 1000.0f);
}

TEST(EstimateThreshold, SingleCandidateGivesAThirdOfItsPeak) {
    VexaProbe probe;
    BlockFixture f;
    f.AddRun({5000, 15, 2100.0f});
    f.feature[5007] = 3000.0f;
    vexa_test::AddSpike(f.detail, 5003, 50.0f);
    EXPECT_FLOAT_EQ(Estimate(probe, f), 0.33f * 3000.0f);
}

// Whole detection over conditioned-looking signals (spike trains).
std::vector<int> Detect(const std::vector<float>& x) {
    VexaProbe probe;
    probe.SetOutputLength(static_cast<int>(x.size()));
    auto copy = x;
    probe.DetectQRS(copy.data());
    EXPECT_EQ(copy, x);  // x is only read
    return probe.Beats();
}

void ExpectBeatsNear(const std::vector<int>& found, const std::vector<int>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_LE(std::abs(found[i] - expected[i]), 1) << "beat " << i;
}

TEST(DetectQRS, FlatSignalHasNoBeats) { EXPECT_TRUE(Detect(std::vector<float>(30000, 12.0f)).empty()); }

TEST(DetectQRS, FindsEveryBeatOfARegularTrain) {
    const auto beats = vexa_test::RegularBeats(300, 200, 140);
    ExpectBeatsNear(Detect(vexa_test::SpikeTrain(30000, beats, 400.0f)), beats);
}

TEST(DetectQRS, ShortSignalUsesTheFirstThreshold) {
    // Less than one block: beats whose feature clears 300 are found.
    const auto beats = vexa_test::RegularBeats(300, 200, 40);
    ExpectBeatsNear(Detect(vexa_test::SpikeTrain(8400, beats, 400.0f)), beats);
}

TEST(DetectQRS, ThresholdOfANewBlockTakesOverAtItsFirstCompletedRun) {
    // Block 0: small beats (low threshold). Block 1: large beats with small ones
    // between them. The small beat right after the boundary still meets block 0's
    // threshold (the switch comes at the first completed run after the boundary);
    // later small beats fall under block 1's threshold.
    std::vector<float> x(2 * kBlock, 0.0f);
    std::vector<int> expected;
    for (int p = 300; p < kBlock - 200; p += 200) {
        vexa_test::AddSpike(x, p, 150.0f);
        expected.push_back(p);
    }
    vexa_test::AddSpike(x, kBlock + 60, 150.0f);  // first run after the boundary: small
    expected.push_back(kBlock + 60);
    for (int p = kBlock + 300; p < 2 * kBlock - 300; p += 400) {
        vexa_test::AddSpike(x, p, 1500.0f);
        vexa_test::AddSpike(x, p + 200, 150.0f);  // missed under block 1's threshold
        expected.push_back(p);
    }
    ExpectBeatsNear(Detect(x), expected);
}

TEST(DetectQRS, TailAfterTheLastFullBlockUsesTheLastBlocksThreshold) {
    // 74998 samples: four blocks; the last 14998 samples keep block 3's threshold.
    const int total = 74998;
    std::vector<float> x(total, 0.0f);
    std::vector<int> expected;
    for (int p = 300; p < total - 300; p += 250) {
        const bool big = p >= 3 * kBlock;  // blocks 3 and the tail: large beats
        vexa_test::AddSpike(x, p, big ? 1500.0f : 150.0f);
        expected.push_back(p);
    }
    // Small beats in the tail must be missed: block 3's threshold is high.
    for (int p = 4 * kBlock + 425; p < total - 300; p += 250) vexa_test::AddSpike(x, p, 150.0f);
    ExpectBeatsNear(Detect(x), expected);
}

}  // namespace
