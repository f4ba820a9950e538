/*
 * Tests the CVexaI Uncompression and AdjustAmp stages through VexaProbe. SetOutputLength fixes the
 * 2 * m_nSamples output length they work on. An impulse shows the six interpolation taps, a
 * constant input shows the settled output, and AdjustAmp is checked as a plain per-sample scale.
 */
#include <gtest/gtest.h>

#include <vector>

#include "unit/VexaProbe.h"

using vexa_test::VexaProbe;

namespace {

TEST(Uncompression, ImpulseGivesTheSixTaps) {
    VexaProbe v;
    const float value = 1000.0f;
    std::vector<float> in = {value, 0, 0, 0, 0, 0};
    std::vector<float> out(12, -1.0f);
    v.SetOutputLength(12);
    v.Uncompression(in.data(), out.data());
    const float taps[6] = {0.3327f, 0.8069f, 0.4599f, -0.135f, -0.0854f, 0.0352f};
    // Input sample 0 lands on output 1: output 0 stays 0 and the taps fill outputs 1 through 6.
    EXPECT_EQ(out[0], 0.0f);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(out[1 + k], taps[k] * value) << "sample " << 1 + k;
    for (int j = 7; j < 12; ++j) EXPECT_EQ(out[j], 0.0f) << "sample " << j;
}

TEST(Uncompression, ConstantSettlesAlternatingBetweenTheTwoTapSums) {
    VexaProbe v;
    const float value = 2000.0f;
    std::vector<float> in(50, value);
    std::vector<float> out(100);
    v.SetOutputLength(100);
    v.Uncompression(in.data(), out.data());
    // Odd outputs settle to 0.3327 + 0.4599 - 0.0854 = 0.7072 of the input, and even ones to
    // 0.8069 - 0.135 + 0.0352 = 0.7071. The first five samples are skipped while the taps fill.
    for (int j = 5; j < 100; ++j) {
        const float expected = (j % 2 == 1 ? 0.7072f : 0.7071f) * value;  // odd samples carry an input value
        EXPECT_NEAR(out[j], expected, 0.01f) << "sample " << j;
    }
}

TEST(AdjustAmp, ScalesEverySample) {
    VexaProbe v;
    std::vector<float> x = {1, -2, 4, 8};
    v.SetOutputLength(4);
    v.AdjustAmp(x.data(), 0.5f);
    EXPECT_EQ(x, (std::vector<float>{0.5f, -1, 2, 4}));
}

}  // namespace
