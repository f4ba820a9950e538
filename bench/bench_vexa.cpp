// Speed of the Vexa library on a five-minute recording (37500 input samples).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vexa/VexaI.h"
#include "vireon/record/RawRecordFile.h"

namespace {

const vireon::RawRecord& Recording() {
    static const vireon::RawRecord record = [] {
        vireon::RawRecord r;
        const std::string path = std::string(VIREON_SAMPLES) + "/mitdb-100-000";
        if (vireon::ReadRawRecordFile(path, r) != vireon::FileStatus::Ok || r.inputWords != 37500) {
            std::fprintf(stderr, "bench_vexa: cannot read %s\n", path.c_str());
            std::exit(1);
        }
        return r;
    }();
    return record;
}

// Access to one stage, to see where the time goes.
class StageProbe : public CVexaI {
public:
    using CVexaI::Anisotropic;
    void SetSamples(int n) { m_nSamples = n; }
};

void BM_SignalProcess(benchmark::State& state) {
    auto input = Recording().input;
    const int n = static_cast<int>(input.size());
    std::vector<float> out(2 * input.size());
    for (auto _ : state) {
        auto vexa = std::make_unique<CVexaI>();
        vexa->SignalProcess(input.data(), out.data(), n, 0.075f);
        benchmark::DoNotOptimize(vexa->m_nBeatCount);
        benchmark::ClobberMemory();
    }
    state.counters["inputSamples"] = n;
}
BENCHMARK(BM_SignalProcess)->Unit(benchmark::kMillisecond);

void BM_Anisotropic(benchmark::State& state) {
    // The smoothing alone, on the gain-scaled signal it sees inside SignalProcess.
    const auto& input = Recording().input;
    const int n = static_cast<int>(input.size());
    std::vector<float> signal(2 * input.size());
    for (size_t i = 0; i < signal.size(); ++i) signal[i] = 0.075f * (input[i / 2] - 1838.0f);
    std::vector<float> x(signal.size());
    StageProbe probe;
    probe.SetSamples(n);
    for (auto _ : state) {
        state.PauseTiming();
        x = signal;
        state.ResumeTiming();
        probe.Anisotropic(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Anisotropic)->Unit(benchmark::kMillisecond);

}  // namespace
