// The library's results are the same bit for bit in every build (optimised,
// debug, sanitised) and on every x86-64 machine: a digest of the output signal
// and beat list of a sample recording is fixed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vexa/VexaI.h"
#include "vireon/record/RawRecordFile.h"

namespace {

uint64_t Fnv1a(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct DigestCase {
    const char* sample;
    int beats;
    uint64_t digest;
};

class Reproducibility : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Reproducibility, SampleRecordingDigest) {
    const auto c = GetParam();
    vireon::RawRecord record;
    ASSERT_EQ(vireon::ReadRawRecordFile(std::string(VIREON_SAMPLES) + "/" + c.sample, record),
              vireon::FileStatus::Ok);
    const int n = static_cast<int>(record.inputWords);
    std::vector<float> out(2 * static_cast<size_t>(n));
    auto v = std::make_unique<CVexaI>();
    v->SignalProcess(record.input.data(), out.data(), n, 0.075f);
    uint64_t h = 1469598103934665603ull;
    h = Fnv1a(h, out.data(), out.size() * sizeof(float));
    h = Fnv1a(h, v->m_pBeatPos, sizeof(int32_t) * v->m_nBeatCount);
    h = Fnv1a(h, v->m_pBeatType, sizeof(int32_t) * v->m_nBeatCount);
    EXPECT_EQ(v->m_nBeatCount, c.beats);
    EXPECT_EQ(h, c.digest) << std::hex << "digest 0x" << h;
}

INSTANTIATE_TEST_SUITE_P(Samples, Reproducibility,
                         ::testing::Values(DigestCase{"mitdb-100-000", 371, 0x909f9f71d4943e08ull},
                                           DigestCase{"mitdb-105-000", 416, 0x1721be688b5fc19dull},
                                           DigestCase{"mitdb-203-000", 421, 0xa90add425dd8ad1aull}),
                         [](const auto& info) { return std::string(info.param.sample).substr(6, 3); });

}  // namespace
