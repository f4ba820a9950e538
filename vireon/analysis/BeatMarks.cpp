/*
 * Converts between the stored interval series and the editable beat marks, and picks the sample an
 * added beat snaps to. MarksFromIntervals and SeriesFromMarks invert each other for whole-sample
 * positions, with the mark flags carrying the interval types.
 */
#include "vireon/analysis/BeatMarks.h"

#include <algorithm>

#include "vireon/common/BeatTypes.h"

namespace vireon {

namespace {
// How far from the chosen sample a peak is looked for.
constexpr int32_t kPeakReach = 12;
}  // namespace

std::vector<BeatMark> MarksFromIntervals(int32_t firstBeat, std::span<const int32_t> intervals,
                                         std::span<const int32_t> types) {
    const size_t count = std::min(intervals.size(), types.size());
    std::vector<BeatMark> marks;
    marks.reserve(count + 1);
    // Positions accumulate from firstBeat: a firstBeat of 10 with intervals 200 and 210 gives
    // positions 40, 840 and 1680.
    int32_t sample = firstBeat;
    marks.push_back({kPositionPerSample * sample, kBeatNormal});
    for (size_t i = 0; i < count; ++i) {
        sample += intervals[i];
        marks.push_back({kPositionPerSample * sample, types[i]});
    }
    return marks;
}

MarkedSeries SeriesFromMarks(std::span<const BeatMark> marks) {
    MarkedSeries series;
    if (marks.empty()) return series;
    const size_t count = marks.size() - 1;
    series.intervals.resize(count);
    series.types.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Integer division truncates. The marks are taken in position order, so an out-of-order
        // pair gives a negative interval.
        series.intervals[i] = (marks[i + 1].position - marks[i].position) / kPositionPerSample;
        series.types[i] = marks[i + 1].flag;
    }
    series.firstBeat = marks[0].position / kPositionPerSample;
    return series;
}

std::optional<int32_t> PeakNear(std::span<const float> samples, int32_t sample) {
    const auto length = static_cast<int64_t>(samples.size());
    if (sample < 0 || sample >= length) return std::nullopt;
    int32_t peak = sample;
    float highest = samples[static_cast<size_t>(sample)];
    // A candidate needs both neighbours inside the recording.
    const int64_t from = std::max<int64_t>(int64_t{sample} - kPeakReach, 1);
    const int64_t to = std::min<int64_t>(int64_t{sample} + kPeakReach, length - 2);
    for (int64_t q = from; q <= to; ++q) {
        const auto k = static_cast<size_t>(q);
        const float v = samples[k];
        // The strict comparisons let a tie keep the earlier candidate, or sample itself. In a long
        // recording, sample 5 searches samples 1 to 17.
        if (v > samples[k - 1] && v > samples[k + 1] && v > highest) {
            highest = v;
            peak = static_cast<int32_t>(q);
        }
    }
    return peak;
}

}  // namespace vireon
