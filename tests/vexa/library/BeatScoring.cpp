#include "library/BeatScoring.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace vexa_test {

namespace {
constexpr double kRate = 250.0;
constexpr double kMatchWindow = 0.150 * kRate;  // samples
constexpr double kEdge = 2.0;                   // seconds left out at either end
}  // namespace

bool ReadReferenceBeats(const std::filesystem::path& file, ReferenceBeats& out) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        if (line[0] == '#') {
            std::string hash, word;
            double a = 0, b = 0;
            if (fields >> hash >> word >> a >> b && word == "exclude") out.excluded.emplace_back(a, b);
            continue;
        }
        double t = 0;
        std::string code;
        if (fields >> t >> code) out.times.push_back(t);
    }
    return true;
}

double Score::Sensitivity() const {
    const int all = truePositives + falseNegatives;
    return all == 0 ? 0.0 : static_cast<double>(truePositives) / all;
}

double Score::PositivePredictivity() const {
    const int all = truePositives + falsePositives;
    return all == 0 ? 0.0 : static_cast<double>(truePositives) / all;
}

Score ScoreBeats(const std::vector<int>& positions, const ReferenceBeats& reference, double durationSeconds) {
    auto counted = [&](double seconds) {
        if (seconds < kEdge || seconds > durationSeconds - kEdge) return false;
        for (const auto& [a, b] : reference.excluded)
            if (seconds >= a && seconds <= b) return false;
        return true;
    };
    std::vector<double> ref;
    for (double t : reference.times) ref.push_back(t * kRate);

    // Median delay from the nearest reference of every detection (within 60 samples).
    std::vector<double> offsets;
    for (int p : positions) {
        auto it = std::lower_bound(ref.begin(), ref.end(), static_cast<double>(p));
        double best = 1e9;
        if (it != ref.end()) best = p - *it;
        if (it != ref.begin() && std::fabs(p - *(it - 1)) < std::fabs(best)) best = p - *(it - 1);
        if (std::fabs(best) <= 60) offsets.push_back(best);
    }
    Score score;
    if (!offsets.empty()) {
        std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
        score.delaySamples = offsets[offsets.size() / 2];
    }

    // One-to-one matching in time order: each detection takes the nearest
    // unused reference beat within the window.
    std::vector<bool> used(ref.size(), false);
    for (int p : positions) {
        const double t = p - score.delaySamples;
        if (!counted(t / kRate)) continue;
        int bestIndex = -1;
        double bestDistance = kMatchWindow;
        auto it = std::lower_bound(ref.begin(), ref.end(), t - kMatchWindow);
        for (; it != ref.end() && *it <= t + kMatchWindow; ++it) {
            const auto index = static_cast<size_t>(it - ref.begin());
            const double d = std::fabs(*it - t);
            if (!used[index] && d <= bestDistance) {
                bestDistance = d;
                bestIndex = static_cast<int>(index);
            }
        }
        if (bestIndex >= 0) {
            used[static_cast<size_t>(bestIndex)] = true;
            ++score.truePositives;
        } else {
            ++score.falsePositives;
        }
    }
    for (size_t i = 0; i < ref.size(); ++i)
        if (!used[i] && counted(ref[i] / kRate)) ++score.falseNegatives;
    return score;
}

}  // namespace vexa_test
