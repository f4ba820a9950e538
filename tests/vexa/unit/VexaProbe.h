#pragma once
// Test access to the protected stages of CVexaI.
#include <cmath>
#include <vector>

#include "vexa/VexaI.h"

namespace vexa_test {

class VexaProbe : public CVexaI {
public:
    using CVexaI::AdaptiveHPF;
    using CVexaI::AdjustAmp;
    using CVexaI::Anisotropic;
    using CVexaI::ArrhythmiaAnalysis;
    using CVexaI::Coefficient;
    using CVexaI::DetectQRS;
    using CVexaI::EstimateThreshold;
    using CVexaI::Filter;
    using CVexaI::GetISOpoint;
    using CVexaI::RemoveBaseline;
    using CVexaI::RRIAnalysis;
    using CVexaI::Uncompression;
    using CVexaI::WaveletFilter;

    // The stages work on 2 * m_nSamples output samples.
    void SetOutputLength(int total) { m_nSamples = total / 2; }
    void SetBeats(const std::vector<int>& positions) {
        m_nBeatCount = static_cast<int>(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) m_pBeatPos[i] = positions[i];
    }
    std::vector<int> Beats() const { return {m_pBeatPos, m_pBeatPos + m_nBeatCount}; }
    std::vector<int> Types() const { return {m_pBeatType, m_pBeatType + m_nBeatCount}; }
};

// A QRS-like spike of the given height: a narrow Gaussian (sigma in samples).
inline void AddSpike(std::vector<float>& x, int centre, float height, float sigma = 3.0f) {
    const int reach = static_cast<int>(5 * sigma) + 1;
    for (int i = centre - reach; i <= centre + reach; ++i) {
        if (i < 0 || i >= static_cast<int>(x.size())) continue;
        const float d = static_cast<float>(i - centre) / sigma;
        x[static_cast<size_t>(i)] += height * std::exp(-0.5f * d * d);
    }
}

// An output-rate signal of `total` samples at `level` with spikes at `beats`.
inline std::vector<float> SpikeTrain(int total, const std::vector<int>& beats, float height,
                                     float level = 0.0f) {
    std::vector<float> x(static_cast<size_t>(total), level);
    for (int b : beats) AddSpike(x, b, height);
    return x;
}

inline std::vector<int> RegularBeats(int first, int spacing, int count) {
    std::vector<int> beats;
    for (int i = 0; i < count; ++i) beats.push_back(first + i * spacing);
    return beats;
}

}  // namespace vexa_test
