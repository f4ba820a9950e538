// The programs' allocator set-up: memory of a prepared heap is touched without a
// page fault per page.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>

#include "vireon/common/ProgramMemory.h"

namespace vireon::test {
namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(ProgramMemoryTest, APreparedHeapServesHalfAMegabyteWithoutAFaultPerPage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has no heap to prepare";
#else
    constexpr size_t kBytes = 512 << 10;  // 128 pages
    UseProgramMemorySettings();
    // What is free at the top of the heap now may have been touched before: it is
    // taken first, so the block below has to come from the prepared part.
    const size_t freeTop = mallinfo2().keepcost;
    void* taken = freeTop > 4096 ? std::malloc(freeTop - 4096) : nullptr;
    PrepareHeap(1 << 20);
    const long before = MinorFaults();
    char* block = static_cast<char*>(std::malloc(kBytes));
    ASSERT_NE(block, nullptr);
    // Written through a volatile pointer, so the writes are not optimised away.
    volatile char* bytes = block;
    for (size_t i = 0; i < kBytes; i += 1024) bytes[i] = 1;
    const long faults = MinorFaults() - before;
    std::free(block);
    std::free(taken);
    EXPECT_LT(faults, 16) << "the block's pages were not in place";
#endif
}

}  // namespace
}  // namespace vireon::test
