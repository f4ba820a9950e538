#include "vireon/record/PipelineBlocks.h"

#include <algorithm>

namespace vireon {

BlockSelection SelectBlocks(int64_t inputWords) {
    BlockSelection b;
    b.inputWords = inputWords;
    if (inputWords <= 0) return b;
    b.total = 2 * inputWords;
    b.offset = b.total % kBlockSamples;
    b.length = b.total - b.offset;
    return b;
}

KeptBeats SelectBeats(std::span<const int32_t> positions, std::span<const int32_t> types,
                      const BlockSelection& blocks) {
    KeptBeats kept;
    const size_t count = std::min(positions.size(), types.size());
    const int64_t low = blocks.offset;
    const int64_t high = blocks.offset + blocks.length;
    for (size_t j = 0; j < count; ++j) {
        const int64_t p = positions[j];
        if (p == -1 || p <= low || p >= high) continue;
        kept.positions.push_back(static_cast<int32_t>(p - low));
        kept.types.push_back(types[j]);
    }
    return kept;
}

IntervalSeries MakeIntervals(const KeptBeats& beats) {
    IntervalSeries series;
    const size_t k = beats.positions.size();
    if (k >= 1) series.firstBeat = beats.positions[0];
    if (k < 2) return series;
    series.intervals.reserve(k - 1);
    series.types.reserve(k - 1);
    for (size_t t = 0; t + 1 < k; ++t) {
        series.intervals.push_back(beats.positions[t + 1] - beats.positions[t]);
        series.types.push_back(beats.types[t]);
    }
    return series;
}

}  // namespace vireon
