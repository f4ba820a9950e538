#pragma once
// The beat list the analysis view edits: one mark per R peak, in position order.
// Mark i+1 ends interval i, so interval i in samples is
// (position[i+1] - position[i]) / 4 and its type is the flag of mark i+1.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vireon {

struct BeatMark {
    int32_t position = 0;  // sample index x 4 (ms at 250 samples per second)
    int32_t flag = 0;      // kBeatNormal when the interval ending here is normal-to-normal

    bool operator==(const BeatMark&) const = default;
};

// Position units per sample.
inline constexpr int32_t kPositionPerSample = 4;

// The marks of a series: the first beat (flag normal), then one mark per interval.
std::vector<BeatMark> MarksFromIntervals(int32_t firstBeat, std::span<const int32_t> intervals,
                                         std::span<const int32_t> types);

// The series the marks describe: intervals truncated to whole samples, the types
// of the marks that end them, and the first beat's sample index (0 without marks).
struct MarkedSeries {
    std::vector<int32_t> intervals;
    std::vector<int32_t> types;
    int32_t firstBeat = 0;
};
MarkedSeries SeriesFromMarks(std::span<const BeatMark> marks);

// The sample a beat added near `sample` goes to: the highest local maximum (above
// both neighbours) within 12 samples that is higher than the value at `sample`,
// or `sample` itself. None when `sample` is outside the recording.
std::optional<int32_t> PeakNear(std::span<const float> samples, int32_t sample);

}  // namespace vireon
