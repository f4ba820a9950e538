#pragma once
// The arithmetic of the processing pipeline that needs no library: the whole
// five-minute blocks kept from the processed signal, the beats inside them and the
// RR intervals between consecutive kept beats.
#include <cstdint>
#include <span>
#include <vector>

namespace vireon {

inline constexpr int64_t kBlockSamples = 75000;    // five minutes at 250 samples per second
inline constexpr float kOutputScale = 0.02f;       // applied to the kept samples
inline constexpr float kAmplitudeFactor = 0.075f;  // the gain passed to SignalProcess

// The kept part of the library output: samples [offset, offset + length).
struct BlockSelection {
    int64_t inputWords = 0;  // l
    int64_t total = 0;       // 2 l, the library's output samples
    int64_t offset = 0;      // m = total mod 75000
    int64_t length = 0;      // o = total - m, a multiple of 75000
    bool enough() const { return length >= kBlockSamples; }
    // The library counts samples in 32-bit integers.
    bool fits() const { return total <= INT32_MAX; }
};

// Blocks for l input words; a negative l (file shorter than its header) keeps nothing.
BlockSelection SelectBlocks(int64_t inputWords);

struct KeptBeats {
    std::vector<int32_t> positions;  // relative to the first kept sample
    std::vector<int32_t> types;
};

// Beats strictly inside (offset, offset + length), other than -1, in library order.
KeptBeats SelectBeats(std::span<const int32_t> positions, std::span<const int32_t> types,
                      const BlockSelection& blocks);

struct IntervalSeries {
    std::vector<int32_t> intervals;  // samples between consecutive kept beats
    std::vector<int32_t> types;      // the type of each interval's first beat
    int32_t firstBeat = 0;           // position of the first kept beat; 0 when none
};

// k kept beats give max(k - 1, 0) intervals.
IntervalSeries MakeIntervals(const KeptBeats& beats);

}  // namespace vireon
