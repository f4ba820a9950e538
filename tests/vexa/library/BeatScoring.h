#pragma once
// Scoring of detected beats against reference annotations: a detection matches
// a reference beat within 150 ms, each used once; the first and last 2 s and
// excluded spans are left out.
#include <filesystem>
#include <vector>

namespace vexa_test {

struct ReferenceBeats {
    std::vector<double> times;                        // seconds from the start
    std::vector<std::pair<double, double>> excluded;  // spans left out, seconds
};

// Reads a ".ref" file: "time code" per line, '#' notes, "# exclude A B" spans.
bool ReadReferenceBeats(const std::filesystem::path& file, ReferenceBeats& out);

struct Score {
    int truePositives = 0;
    int falseNegatives = 0;
    int falsePositives = 0;
    double delaySamples = 0;  // median of detection minus reference, output samples
    double Sensitivity() const;
    double PositivePredictivity() const;
};

// positions: detected beats in output samples (250 per second); duration in s.
Score ScoreBeats(const std::vector<int>& positions, const ReferenceBeats& reference, double durationSeconds);

}  // namespace vexa_test
