#pragma once
// Zero-filled work arrays that report allocation failure instead of throwing.
#include <cstddef>
#include <memory>
#include <new>

namespace vexa {

template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count) {
    // Value-initialised, so every entry starts at zero.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

}  // namespace vexa
