#include "vireon/common/ProgramMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace vireon {

void UseProgramMemorySettings() {
    // Up to 32 MB from the heap; up to 64 MB of freed heap kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void PrepareHeap(size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr int kDefaultTopPad = 128 << 10;
    // One allocation larger than the free top of the heap grows it by itself plus
    // the pad; freed at once, it leaves all of that free at the top.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    void* volatile probe = std::malloc(mallinfo2().keepcost + 4096);
    std::free(probe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t top = mallinfo2().keepcost;
    if (page == 0 || top >= end) return;
    const uintptr_t start = (end - top + page - 1) & ~(page - 1);
    // Refused by an older kernel: the pages are then taken as they are touched.
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)bytes;
#endif
}

}  // namespace vireon
