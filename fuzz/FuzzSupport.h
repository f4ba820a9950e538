#pragma once
// Shared pieces of the fuzz targets: a check that stops the run with a clear line
// (libFuzzer keeps the input as a crash), bit-exact float comparison, little-endian
// words, and one private scratch folder per process for the readers that take a path.
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "vireon/common/PrivateFolder.h"

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace vireon::fuzz {

using Bytes = std::vector<unsigned char>;

inline bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

inline uint32_t WordAt(std::span<const uint8_t> bytes, size_t word) {
    const uint8_t* p = bytes.data() + 4 * word;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Word `slot` of a blob, 0 beyond its end (the decoders' rule for short blobs).
inline uint32_t SlotOf(std::span<const uint8_t> bytes, size_t slot) {
    return (slot + 1) * 4 <= bytes.size() ? WordAt(bytes, slot) : 0;
}
inline float FloatSlot(std::span<const uint8_t> bytes, size_t slot) {
    return std::bit_cast<float>(SlotOf(bytes, slot));
}

// A float slot that stands for an integer reads as the float truncated toward
// zero: 0 for NaN, the nearest end of the 32-bit range beyond it.
inline bool IsTruncation(float value, int32_t got) {
    if (value != value) return got == 0;
    if (value >= 2147483648.0f) return got == INT32_MAX;
    if (value <= -2147483648.0f) return got == INT32_MIN;
    const double whole = value < 0 ? -static_cast<double>(static_cast<int64_t>(-static_cast<double>(value)))
                                   : static_cast<double>(static_cast<int64_t>(static_cast<double>(value)));
    return static_cast<double>(got) == whole;
}

// The path of this process's scratch file `name`, in a folder of mode 0700 that is
// removed when the process ends normally.
inline std::filesystem::path ScratchFile(const char* name) {
    static const PrivateFolder folder("vireon-fuzz");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "fuzz: cannot make a private temporary folder\n");
        std::abort();
    }
    return folder.Path() / name;
}

}  // namespace vireon::fuzz
