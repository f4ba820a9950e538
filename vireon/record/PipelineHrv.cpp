// The HRV step of the per-file pipeline: a fresh engine on the kept intervals.
#include <algorithm>

#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/PipelineRecording.h"

namespace vireon {

void AnalyseHrv(const AnalysisConfig& config, ProcessedRecording& a, Reporter& reporter) {
    HrvInput input;
    input.intervals = a.series.intervals;
    input.types = a.series.types;
    input.firstBeat = a.series.firstBeat;
    input.config = config;

    CHrvEngine engine(reporter);
    a.hrv = HrvResult{};
    engine.HRV(input, a.hrv);
    a.trend.clear();
    for (auto& s : a.spectra) s.clear();
    if (a.hrv.N <= 0) return;  // no results: empty trend and spectra

    const std::vector<int32_t>& trend = engine.Trend();
    a.trend.assign(trend.begin(), trend.begin() + std::min(trend.size(), a.series.intervals.size()));
    const size_t half = static_cast<size_t>(a.hrv.N) / 2;
    for (int s = 0; s < 4; ++s) {
        const std::vector<float>& spectrum = engine.Spectrum(static_cast<SpectrumIndex>(s));
        a.spectra[static_cast<size_t>(s)].assign(spectrum.begin(),
                                                 spectrum.begin() + std::min(half, spectrum.size()));
    }
}

}  // namespace vireon
