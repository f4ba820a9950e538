// One HRV run on a five-minute recording (smoothness priors, lambda 500, AR order
// 16), beside the smoothness-priors step alone solved within its band and through
// the dense inverse it replaces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/support/DenseSmoothnessPriors.h"
#include "tests/support/RefSeries.h"
#include "vireon/hrv/HrvEngine.h"

namespace {

using vireon::testing::RefSeries;

const RefSeries& FiveMinuteSeries() {
    static const RefSeries series =
        vireon::testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-100-000.ref");
    return series;
}

std::vector<float> SeriesMs() {
    const auto& s = FiveMinuteSeries();
    std::vector<float> z(s.intervals.size());
    for (size_t i = 0; i < z.size(); ++i) z[i] = 4.0f * static_cast<float>(s.intervals[i]);
    return z;
}

void BM_HrvRun(benchmark::State& state) {
    const auto& s = FiveMinuteSeries();
    if (s.intervals.size() < 50) {
        state.SkipWithError("reference beats not found");
        return;
    }
    vireon::HrvInput input;
    input.intervals = s.intervals;
    input.types = s.types;
    input.firstBeat = s.firstBeat;
    input.config = vireon::DefaultAnalysisConfig();
    input.config.Method = 2;
    input.config.Lamda = 500;
    input.config.AROrder = 16;
    vireon::HrvResult result;
    size_t memory = 0;
    for (auto _ : state) {
        vireon::CHrvEngine engine;  // one engine per run, as the callers use it
        engine.HRV(input, result);
        benchmark::DoNotOptimize(result);
        memory = engine.MemoryBytes();
    }
    state.counters["intervals"] = static_cast<double>(s.intervals.size());
    state.counters["N"] = result.N;
    state.counters["engineBytes"] = static_cast<double>(memory);
}
BENCHMARK(BM_HrvRun)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_SmoothnessPriorsBanded(benchmark::State& state) {
    const auto z0 = SeriesMs();
    for (auto _ : state) {
        std::vector<float> z = z0;
        vireon::CHrvEngine engine;
        engine.SmoothnessPriorsDetrend(z, 500.0f);
        benchmark::DoNotOptimize(z.data());
    }
}
BENCHMARK(BM_SmoothnessPriorsBanded)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The dense inverse of (I + lambda^2 D^T D), single precision as first designed.
void BM_SmoothnessPriorsDenseInverseFloat(benchmark::State& state) {
    const auto z = SeriesMs();
    for (auto _ : state) {
        auto x = vireon::testing::DenseSmoothnessPriorsInverse<float>(z, 500.0f);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["matrixBytes"] = static_cast<double>(z.size() * z.size() * sizeof(float));
}
BENCHMARK(BM_SmoothnessPriorsDenseInverseFloat)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same in double precision (the reference the tests compare with).
void BM_SmoothnessPriorsDenseInverseDouble(benchmark::State& state) {
    const auto z = SeriesMs();
    for (auto _ : state) {
        auto x = vireon::testing::DenseSmoothnessPriorsInverse<double>(z, 500.0);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_SmoothnessPriorsDenseInverseDouble)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
