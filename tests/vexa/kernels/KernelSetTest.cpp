// The AVX-512, AVX2 and baseline builds of the inner loops give the same bits: the
// sample digests, the MIT-BIH beat lists and processed signals, and the kernels
// on awkward values (NaN, signed zeros, infinities, huge values).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vexa/Diffusion.h"
#include "vexa/Kernels.h"
#include "vexa/SignalRoutines.h"
#include "vexa/Spline.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"
#include "vireon/record/RawRecordFile.h"

namespace {

using vexa::KernelSet;

// Restores the set in use when a test ends.
class KernelSets : public ::testing::Test {
protected:
    void TearDown() override { vexa::UseKernels(saved_); }
    KernelSet saved_ = vexa::ActiveKernels();
};

// The sets this processor can run, the baseline first.
std::vector<KernelSet> AvailableSets() {
    std::vector<KernelSet> sets = {KernelSet::Baseline};
    if (vexa::CpuHasAvx2()) sets.push_back(KernelSet::Avx2);
    if (vexa::CpuHasAvx512()) sets.push_back(KernelSet::Avx512);
    return sets;
}

const char* SetName(KernelSet set) {
    switch (set) {
        case KernelSet::Baseline:
            return "baseline";
        case KernelSet::Avx2:
            return "AVX2";
        case KernelSet::Avx512:
            return "AVX-512";
    }
    return "?";
}

#define SKIP_WITHOUT_AVX2()                                                                        \
    if (!vexa::CpuHasAvx2())                                                                       \
    GTEST_SKIP() << "this processor has no AVX2: only the baseline set can run here, so there is " \
                    "nothing to compare it with"

struct Processed {
    std::vector<float> out;
    std::vector<int32_t> beats;
    std::vector<int32_t> types;
};

Processed Process(const std::string& file, KernelSet set) {
    EXPECT_TRUE(vexa::UseKernels(set));
    vireon::RawRecord record;
    EXPECT_EQ(vireon::ReadRawRecordFile(file, record), vireon::FileStatus::Ok) << file;
    const int n = static_cast<int>(record.inputWords);
    Processed p;
    p.out.resize(2 * static_cast<size_t>(n));
    auto v = std::make_unique<CVexaI>();
    v->SignalProcess(record.input.data(), p.out.data(), n, 0.075f);
    p.beats.assign(v->m_pBeatPos, v->m_pBeatPos + v->m_nBeatCount);
    p.types.assign(v->m_pBeatType, v->m_pBeatType + v->m_nBeatCount);
    return p;
}

uint64_t Digest(const Processed& p) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* data, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    add(p.out.data(), p.out.size() * sizeof(float));
    add(p.beats.data(), p.beats.size() * sizeof(int32_t));
    add(p.types.data(), p.types.size() * sizeof(int32_t));
    return h;
}

TEST_F(KernelSets, SampleDigestsOnEachSet) {
    struct Case {
        const char* sample;
        size_t beats;
        uint64_t digest;
    };
    // The digests every build gives (see the library's reproducibility test).
    const Case cases[] = {{"mitdb-100-000", 371, 0x909f9f71d4943e08ull},
                          {"mitdb-105-000", 416, 0x1721be688b5fc19dull},
                          {"mitdb-203-000", 421, 0xa90add425dd8ad1aull}};
    for (const KernelSet set : AvailableSets()) {
        for (const Case& c : cases) {
            const Processed p = Process(std::string(VIREON_SAMPLES) + "/" + c.sample, set);
            EXPECT_EQ(p.beats.size(), c.beats) << c.sample;
            EXPECT_EQ(Digest(p), c.digest) << c.sample << " " << SetName(set);
        }
    }
    if (!vexa::CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2: the baseline set alone was checked";
}

TEST_F(KernelSets, MitdbSignalsAndBeatListsAgree) {
    SKIP_WITHOUT_AVX2();
    for (const char* segment :
         {"100", "101", "103", "105", "106", "119", "200", "203", "208", "210", "221", "228"}) {
        const std::string file = std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-" + segment + "-000";
        const Processed base = Process(file, KernelSet::Baseline);
        EXPECT_GT(base.beats.size(), 100u) << segment;
        for (const KernelSet set : AvailableSets()) {
            if (set == KernelSet::Baseline) continue;
            const Processed wide = Process(file, set);
            EXPECT_EQ(base.beats, wide.beats) << segment << " " << SetName(set);
            EXPECT_EQ(base.types, wide.types) << segment << " " << SetName(set);
            ASSERT_EQ(base.out.size(), wide.out.size());
            EXPECT_EQ(std::memcmp(base.out.data(), wide.out.data(), base.out.size() * sizeof(float)), 0)
                << segment << " " << SetName(set);
        }
    }
}

// Random values with the awkward ones mixed in.
std::vector<float> AwkwardValues(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, 40.0f);
    const float special[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             10000.0f,
                             -10000.0f,
                             3.0e4f,
                             -3.0e4f,
                             1.0e-40f};
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = rng() % 7 == 0 ? special[rng() % 10] : normal(rng);
    return v;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(KernelSets, WindowExtremesMatchTheInOrderScan) {
    const auto x = AwkwardValues(3000, 7);
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (int half : {0, 1, 2, 4, 5, 7, 40}) {
            const int first = half;
            const int last = static_cast<int>(x.size()) - 1 - half;
            std::vector<float> mins(x.size()), maxs(x.size());
            vexa::WindowMinRange(x.data(), mins.data(), first, last, half);
            vexa::WindowMaxRange(x.data(), maxs.data(), first, last, half);
            for (int i = first; i <= last; ++i) {
                ASSERT_TRUE(SameBits(mins[i], vexa::WindowMin(&x[i - half], 2 * half + 1)))
                    << "min half " << half << " i " << i;
                ASSERT_TRUE(SameBits(maxs[i], vexa::WindowMax(&x[i - half], 2 * half + 1)))
                    << "max half " << half << " i " << i;
            }
        }
    }
}

TEST_F(KernelSets, ConductionMatchesTheScalarExponential) {
    auto m = AwkwardValues(2003, 11);
    for (size_t i = 0; i < 200; ++i) m[i] = static_cast<float>(i) * 0.37f;  // a smooth sweep to the tails
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (float kappa2 : {16.0f, 400.0f, 8100.0f}) {
            std::vector<float> g(m.size(), -1.0f);
            vexa::ConductionKernel(m.data(), g.data(), kappa2, 1, static_cast<int>(m.size()) - 2);
            EXPECT_EQ(g.front(), -1.0f);
            EXPECT_EQ(g.back(), -1.0f);
            for (size_t i = 1; i + 1 < m.size(); ++i) {
                const float expected = static_cast<float>(vexa::ReproducibleExp(-(m[i] * m[i]) / kappa2));
                ASSERT_TRUE(SameBits(g[i], expected)) << "m " << m[i] << " kappa2 " << kappa2;
            }
        }
    }
}

bool SameOrBothNaN(float a, float b) { return SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

// The running mean, the low-pass and the wavelet transform of each set against
// their plain in-order sums, on awkward values and lengths around the vector
// sizes. Where two NaNs meet, which one an instruction passes on is up to the
// instruction; every other value has its exact bits.
TEST_F(KernelSets, SumsMatchTheInOrderLoops) {
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (int length : {1, 7, 8, 9, 31, 64, 513, 1030, 2100}) {
            const auto s = AwkwardValues(static_cast<size_t>(length), static_cast<unsigned>(length));
            // Running mean of the last 30 values (fewer at the start), in double.
            std::vector<float> mean(s.size(), -1.0f);
            vexa::RunningMeanKernel(s.data(), mean.data(), 0, length - 1);
            for (int i = 0; i < length; ++i) {
                double sum = 0.0;
                int values = 0;
                for (int k = 0; k < 30 && i - k >= 0; ++k, ++values) sum += s[i - k];
                ASSERT_TRUE(SameOrBothNaN(mean[i], static_cast<float>(sum / values)))
                    << SetName(set) << " running mean, length " << length << " i " << i;
            }
            // Low-pass over 26 taps, with 25 values before the first output.
            const auto u = AwkwardValues(static_cast<size_t>(length) + 25, static_cast<unsigned>(length + 1));
            const auto c = AwkwardValues(26, static_cast<unsigned>(length + 2));
            std::vector<float> low(s.size(), -1.0f);
            vexa::LowPassKernel(u.data() + 25, c.data(), low.data(), length);
            for (int j = 0; j < length; ++j) {
                float sum = c[0] * u[25 + j];
                for (int k = 1; k < 26; ++k) sum += c[k] * u[25 + j - k];
                ASSERT_TRUE(SameOrBothNaN(low[j], sum))
                    << SetName(set) << " low-pass, length " << length << " j " << j;
            }
        }
        // The wavelet transform of 150-sample windows.
        static constexpr float kTaps[14] = {1, 3, 6, 10, 11, 9, 4, -4, -9, -11, -10, -6, -3, -1};
        for (unsigned seed = 0; seed < 20; ++seed) {
            const auto in = AwkwardValues(150, 100 + seed);
            float out[150];
            vexa::WaveletTransform(in.data(), out);
            for (int i = 0; i < 150; ++i) {
                float sum = 0.0f;
                for (int k = 0; k < 14 && k <= i; ++k) sum += kTaps[k] * in[i - k];
                ASSERT_TRUE(SameOrBothNaN(out[i], sum / 32.0f)) << SetName(set) << " wavelet, i " << i;
            }
        }
    }
}

// The spline filled interval by interval gives SplineValue's bits at every
// sample, on every set: knots at whole and fractional positions, intervals
// shorter and longer than a vector, awkward values and second derivatives.
TEST_F(KernelSets, SplineFillMatchesTheSplineValue) {
    std::mt19937 rng(5);
    std::vector<float> xs = {2.0f};
    while (xs.size() < 60)
        xs.push_back(xs.back() + static_cast<float>(1 + rng() % 70) + (rng() % 3 ? 0.0f : 0.25f));
    const auto ys = AwkwardValues(xs.size(), 21);
    const auto y2 = AwkwardValues(xs.size(), 22);
    const int count = static_cast<int>(xs.size());
    const int to = static_cast<int>(xs.back()) + 40;  // past the last knot
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (int from : {2, 3, 50}) {
            std::vector<float> filled(static_cast<size_t>(to), -1.0f);
            vexa::SplineFill(xs.data(), ys.data(), y2.data(), count, from, to, filled.data());
            for (int i = 0; i < from; ++i) ASSERT_EQ(filled[i], -1.0f);
            for (int i = from; i < to; ++i)
                ASSERT_TRUE(SameOrBothNaN(filled[i], vexa::SplineValue(xs.data(), ys.data(), y2.data(), count,
                                                                       static_cast<float>(i))))
                    << SetName(set) << " from " << from << " i " << i;
        }
    }
}

// Diffusion of `length` samples after five fixed ones, with awkward values in
// signal and conduction: the set in use against one plain pass after another.
void ExpectDiffusionAsPassAfterPass(KernelSet set, int length, int passes, vexa::Workspace* workspace) {
    const int first = 5;
    const int last = first + length - 1;
    const size_t size = static_cast<size_t>(last) + 6;
    auto x = AwkwardValues(size, static_cast<unsigned>(length * 31 + passes));
    auto g = AwkwardValues(size, static_cast<unsigned>(length * 17 + passes));
    for (float& v : g) v = std::isfinite(v) ? std::fabs(v) / 128.0f : v;
    // Pass after pass with the plain formula.
    std::vector<float> want = x, other = x;
    for (int p = 0; p < passes; ++p) {
        vexa::DiffusionStep(want.data(), other.data(), g.data(), first, last);
        std::swap(want, other);
    }
    std::vector<float> got = x, scratch(size, 0.0f);
    vexa::DiffusionPasses(got.data(), scratch.data(), g.data(), first, last, passes, workspace);
    // Where two NaNs meet, which one an instruction passes on is up to the
    // instruction; every other value has its exact bits.
    for (size_t i = 0; i < size; ++i)
        ASSERT_TRUE(SameOrBothNaN(got[i], want[i]))
            << SetName(set) << " length " << length << " passes " << passes << " i " << i;
}

// The passes several at a time, with the signal in stretches side by side, give
// the bits of one full pass after another: on lengths around the vector sizes,
// pass counts that do and do not fill the last sweep, and a workspace or none.
TEST_F(KernelSets, DiffusionMatchesPassAfterPass) {
    vexa::Workspace workspace;
    ASSERT_TRUE(workspace.Reserve(size_t{1} << 20));
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (int length : {1, 2, 15, 16, 17, 33, 64, 65, 66, 97, 400, 2047, 2048, 2049, 2450, 5000, 20011})
            for (int passes : {1, 2, 3, 8, 9, 12, 200, 202, 401})
                ExpectDiffusionAsPassAfterPass(set, length, passes, length % 2 ? &workspace : nullptr);
    }
}

// Every length up to where each set lays the signal out in stretches, and some
// way past, so the shortest stretch layouts and the edges of the last stretch
// (down to the fewest samples it may hold) are all met.
TEST_F(KernelSets, DiffusionMatchesPassAfterPassOnEveryShortLength) {
    for (const KernelSet set : AvailableSets()) {
        ASSERT_TRUE(vexa::UseKernels(set));
        for (int length = 1; length <= 800; ++length)
            for (int passes : {5, 16}) ExpectDiffusionAsPassAfterPass(set, length, passes, nullptr);
    }
}

TEST(KernelChoice, EnvironmentForcesTheBaseline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process, where the choice is not yet made.
    EXPECT_EXIT(
        {
            setenv("VEXA_FORCE_BASELINE", "1", 1);
            std::exit(vexa::ActiveKernels() == KernelSet::Baseline ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (vexa::CpuHasAvx2()) {
        EXPECT_EXIT(
            {
                unsetenv("VEXA_FORCE_BASELINE");
                const KernelSet widest = vexa::CpuHasAvx512() ? KernelSet::Avx512 : KernelSet::Avx2;
                std::exit(vexa::ActiveKernels() == widest ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
