// When work memory runs out, SignalProcess returns an empty beat list and a
// zero output instead of crashing. The address-space limit this needs does not
// work under the sanitizers, so this program carries the label nosan.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vexa/VexaI.h"

namespace {

// Current size of the address space, in bytes.
size_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/statm");
    size_t pages = 0;
    status >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs SignalProcess with only `slack` bytes of address space to spare; exits 0
// when the result is an empty beat list and an all-zero output.
[[noreturn]] void ProcessUnderLimit(size_t slack) {
    const int n = 37500;
    std::vector<float> in(n, 1838.0f);
    for (int p = 60; p < n; p += 100) in[p] += 900.0f;
    std::vector<float> out(2 * n, 5.0f);
    auto vexa = std::make_unique<CVexaI>();
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + slack;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    const int result = vexa->SignalProcess(in.data(), out.data(), n, 0.075f);
    if (result != 1) std::_Exit(4);
    if (vexa->m_nBeatCount != 0) std::_Exit(5);
    for (float v : out)
        if (v != 0.0f) std::_Exit(6);
    std::_Exit(0);
}

TEST(AllocationFailure, EmptyBeatListAndZeroOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t slack : {size_t{64} << 10, size_t{512} << 10, size_t{1} << 20}) {
        EXPECT_EXIT(ProcessUnderLimit(slack), ::testing::ExitedWithCode(0), "") << "slack " << slack;
    }
}

TEST(AllocationFailure, EnoughMemoryFindsBeats) {
    // The same input with room to work: the limit above is what made it fail.
    const int n = 37500;
    std::vector<float> in(n, 1838.0f);
    for (int p = 60; p < n; p += 100) in[p] += 900.0f;
    std::vector<float> out(2 * n);
    auto vexa = std::make_unique<CVexaI>();
    vexa->SignalProcess(in.data(), out.data(), n, 0.075f);
    EXPECT_GT(vexa->m_nBeatCount, 300);
}

}  // namespace
