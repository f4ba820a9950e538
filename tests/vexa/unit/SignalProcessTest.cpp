/*
 * Runs CVexaI::SignalProcess from start to finish on made-up recorder input and checks what it
 * leaves behind. RawBeats builds a flat trace with a three-sample bump every `spacing` samples.
 * Process runs a fresh CVexaI on that trace into an output buffer twice the input length and
 * copies the beat positions and types out of the object's arrays into a Run. The tests cover: the
 * return value for short, empty and negative lengths; the 100-beat threshold below which every
 * type stays 0; that beats fall inside the output and ascend; that a rerun gives bit-identical
 * output without touching the input; and that copies own separate arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "unit/VexaProbe.h"

namespace {

// Raw recorder input (125 per second) with beats every `spacing` input samples.
std::vector<float> RawBeats(int beats, int spacing = 100, int lead = 60) {
    // The length leaves `lead` samples before the first bump and 100 after the last, so p - 1 and
    // p + 1 stay in range whenever lead is at least 1. With the defaults and 100 beats that is 60
    // + 10000 + 100 = 10160 samples.
    std::vector<float> in(static_cast<size_t>(lead + beats * spacing + 100), 1838.0f);
    for (int k = 0; k < beats; ++k) {
        const int p = lead + k * spacing;
        // Each beat is a symmetric bump of 300, 900, 300 above the baseline, centred on p.
        in[p - 1] += 300.0f;
        in[p] += 900.0f;
        in[p + 1] += 300.0f;
    }
    return in;
}

struct Run {
    int result;
    std::vector<float> out;
    std::vector<int> positions;
    std::vector<int> types;
};

Run Process(std::vector<float> in, float gain = 0.075f) {
    auto v = std::make_unique<CVexaI>();
    Run r;
    // The output holds twice the input length, matching the 2 * m_nSamples output the stages work
    // on. The -7 fill makes any sample the call never wrote stand out.
    r.out.assign(2 * in.size(), -7.0f);
    r.result = v->SignalProcess(in.data(), r.out.data(), static_cast<int>(in.size()), gain);
    // Positions and types are copied out while v is still alive, because the Run must outlive the
    // CVexaI destroyed when this function returns.
    r.positions.assign(v->m_pBeatPos, v->m_pBeatPos + v->m_nBeatCount);
    r.types.assign(v->m_pBeatType, v->m_pBeatType + v->m_nBeatCount);
    return r;
}

TEST(SignalProcess, ReturnsOneForAnyInput) {
    // Flat 2048 traces from 1 to 8000 samples, with no bumps, must all return 1 and give no beats.
    for (int n : {1, 2, 5, 6, 100, 7499, 8000}) {
        std::vector<float> in(static_cast<size_t>(n), 2048.0f);
        const auto r = Process(in);
        EXPECT_EQ(r.result, 1) << n;
        EXPECT_TRUE(r.positions.empty()) << n;
    }
    auto v = std::make_unique<CVexaI>();
    float in = 0, out = 0;
    // Zero and negative lengths also return 1 and leave the beat count at 0. A one-float buffer is
    // passed so the pointers are valid.
    EXPECT_EQ(v->SignalProcess(&in, &out, 0, 0.075f), 1);
    EXPECT_EQ(v->SignalProcess(&in, &out, -5, 0.075f), 1);
    EXPECT_EQ(v->m_nBeatCount, 0);
}

TEST(SignalProcess, HundredBeatsSkipClassificationAndHundredOneRunIt) {
    // 100 beats at spacing 100 give exactly 100 positions, but every type stays 0. 101 beats must
    // give at least 95 positions whose types sum to at least 95.
    const auto hundred = Process(RawBeats(100));
    ASSERT_EQ(hundred.positions.size(), 100u);
    for (int t : hundred.types) EXPECT_EQ(t, 0);  // skipped: every type 0

    const auto hundredOne = Process(RawBeats(101));
    ASSERT_GE(hundredOne.positions.size(), 95u);
    int normal = 0;
    for (int t : hundredOne.types) normal += t;
    EXPECT_GE(normal, 95);
}

TEST(SignalProcess, BeatsLieInsideTheSignalAndAscend) {
    const auto r = Process(RawBeats(150));
    ASSERT_FALSE(r.positions.empty());
    const int total = static_cast<int>(r.out.size());
    for (size_t i = 0; i < r.positions.size(); ++i) {
        // Each position is at least 50, and at least 10 below the output length.
        EXPECT_GE(r.positions[i], 50);
        EXPECT_LE(r.positions[i], total - 10);
        if (i > 0) {
            EXPECT_GT(r.positions[i], r.positions[i - 1]);
        }
    }
}

TEST(SignalProcess, RepeatedRunsAreBitIdentical) {
    const auto in = RawBeats(130);
    const auto a = Process(in);
    auto v = std::make_unique<CVexaI>();
    auto copy = in;
    std::vector<float> out(2 * in.size());
    v->SignalProcess(copy.data(), out.data(), static_cast<int>(in.size()), 0.075f);
    // A second call on the same object must reproduce a fresh object's output byte for byte, so
    // nothing from an earlier run on that object changes the result.
    v->SignalProcess(copy.data(), out.data(), static_cast<int>(in.size()), 0.075f);  // same object again
    EXPECT_EQ(copy, in);                                                             // input only read
    ASSERT_EQ(std::memcmp(out.data(), a.out.data(), sizeof(float) * out.size()), 0);
    EXPECT_EQ(std::vector<int>(v->m_pBeatPos, v->m_pBeatPos + v->m_nBeatCount), a.positions);
}

TEST(CVexaI, CopiesOwnTheirArrays) {
    auto in = RawBeats(120);
    CVexaI original;
    std::vector<float> out(2 * in.size());
    original.SignalProcess(in.data(), out.data(), static_cast<int>(in.size()), 0.075f);
    // More than 100 beats, so the arrays hold classified content to compare.
    ASSERT_GT(original.m_nBeatCount, 100);

    CVexaI copied(original);
    CVexaI assigned;
    assigned = original;
    for (const CVexaI* c : {&copied, &assigned}) {
        // A copy's capacity is 10000 whatever the beat count.
        EXPECT_EQ(c->m_nCapacity, 10000);
        EXPECT_NE(c->m_pBeatPos, original.m_pBeatPos);
        EXPECT_NE(c->m_pBeatType, original.m_pBeatType);
        ASSERT_EQ(c->m_nBeatCount, original.m_nBeatCount);
        EXPECT_EQ(std::memcmp(c->m_pBeatPos, original.m_pBeatPos, sizeof(int) * original.m_nBeatCount), 0);
        EXPECT_EQ(std::memcmp(c->m_pBeatType, original.m_pBeatType, sizeof(int) * original.m_nBeatCount), 0);
        EXPECT_EQ(c->m_nSamples, original.m_nSamples);
        EXPECT_EQ(c->m_fGain, original.m_fGain);
    }
    // A write into the original after copying must not show in the copy, so the two do not share
    // arrays.
    original.m_pBeatPos[0] = -1;
    EXPECT_NE(copied.m_pBeatPos[0], -1);
    assigned = assigned;  // self-assignment keeps the arrays
    EXPECT_EQ(assigned.m_nBeatCount, original.m_nBeatCount);
}

}  // namespace
