#include "vireon/common/ProgramMemory.h"

#include <malloc.h>

namespace vireon {

void UseProgramMemorySettings() {
    // Up to 32 MB from the heap; up to 64 MB of freed heap kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace vireon
