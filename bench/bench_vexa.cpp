// Speed of the Vexa library on a five-minute recording (37500 input samples),
// whole and stage by stage. Each stage runs on the signal it sees inside
// SignalProcess (the intermediate signals of one run are kept once).
//   BM_SignalProcess        the whole call, a new object each time
//   BM_SignalProcessReused  the whole call, one object for every call
//   BM_Uncompression, BM_Filter, BM_Anisotropic, BM_DetectQRS,
//   BM_RemoveBaseline, BM_ArrhythmiaAnalysis   the stages
//   BM_Conduction           the exponentials of the smoothing's conduction
//   BM_Diffusion            the smoothing's 200 diffusion passes
//   BM_WindowMinMax         one window minimum and one maximum, 11 samples wide
//   BM_Morphology           the 5- and 11-sample openings and closings of detection
//   BM_Wavelet              the beat-shape transform of 3000 windows
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vexa/Diffusion.h"
#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"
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

// Access to the stages, to see where the time goes.
class StageProbe : public CVexaI {
public:
    using CVexaI::AdaptiveHPF;
    using CVexaI::AdjustAmp;
    using CVexaI::Anisotropic;
    using CVexaI::ArrhythmiaAnalysis;
    using CVexaI::DetectQRS;
    using CVexaI::Filter;
    using CVexaI::RemoveBaseline;
    using CVexaI::Uncompression;
    // The stages take their arrays from a work area, as inside SignalProcess.
    void Set(int n, float gain) {
        m_nSamples = n;
        m_fGain = gain;
        if (workspace_.Reserve(8 * (2 * static_cast<size_t>(n) + 64) * sizeof(float) + 8 * 10000 * 8))
            m_pWorkspace = &workspace_;
    }
    void SetBeats(const std::vector<int>& beats) {
        m_nBeatCount = static_cast<int>(beats.size());
        std::copy(beats.begin(), beats.end(), m_pBeatPos);
    }

private:
    vexa::Workspace workspace_;
};

constexpr float kGain = 0.075f;

// The input of each stage, from one run of the stages in SignalProcess's order.
struct StageInputs {
    std::vector<float> input;      // raw samples
    std::vector<float> filter;     // after Uncompression
    std::vector<float> smoothing;  // after Filter, AdaptiveHPF and the gain
    std::vector<float> detection;  // after Anisotropic and the gain undone
    std::vector<int> beats;        // from DetectQRS
    std::vector<float> baseline;   // the detection input, before RemoveBaseline
    std::vector<float> classify;   // after RemoveBaseline and the gain
    std::vector<int> classifyBeats;
};

const StageInputs& Inputs() {
    static const StageInputs s = [] {
        StageInputs r;
        r.input = Recording().input;
        const int n = static_cast<int>(r.input.size());
        StageProbe p;
        p.Set(n, kGain);
        std::vector<float> x(2 * r.input.size());
        p.Uncompression(r.input.data(), x.data());
        r.filter = x;
        p.Filter(x.data());
        p.AdaptiveHPF(x.data());
        p.AdjustAmp(x.data(), kGain);
        r.smoothing = x;
        p.Anisotropic(x.data());
        p.AdjustAmp(x.data(), 1.0f / kGain);
        r.detection = x;
        p.DetectQRS(x.data());
        r.beats.assign(p.m_pBeatPos, p.m_pBeatPos + p.m_nBeatCount);
        r.baseline = x;
        p.RemoveBaseline(x.data(), p.m_pBeatPos, p.m_nBeatCount);
        p.AdjustAmp(x.data(), kGain);
        r.classify = x;
        r.classifyBeats = r.beats;
        return r;
    }();
    return s;
}

void BM_SignalProcess(benchmark::State& state) {
    auto input = Recording().input;
    const int n = static_cast<int>(input.size());
    std::vector<float> out(2 * input.size());
    for (auto _ : state) {
        auto vexa = std::make_unique<CVexaI>();
        vexa->SignalProcess(input.data(), out.data(), n, kGain);
        benchmark::DoNotOptimize(vexa->m_nBeatCount);
        benchmark::ClobberMemory();
    }
    state.counters["inputSamples"] = n;
}
BENCHMARK(BM_SignalProcess)->Unit(benchmark::kMillisecond);

void BM_SignalProcessReused(benchmark::State& state) {
    auto input = Recording().input;
    const int n = static_cast<int>(input.size());
    std::vector<float> out(2 * input.size());
    CVexaI vexa;
    for (auto _ : state) {
        vexa.SignalProcess(input.data(), out.data(), n, kGain);
        benchmark::DoNotOptimize(vexa.m_nBeatCount);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SignalProcessReused)->Unit(benchmark::kMillisecond);

// Runs `stage` on a fresh copy of `signal` each iteration (the copy is not timed).
template <typename Stage>
void RunStage(benchmark::State& state, const std::vector<float>& signal, Stage stage) {
    StageProbe probe;
    probe.Set(static_cast<int>(signal.size() / 2), kGain);
    std::vector<float> x(signal.size());
    for (auto _ : state) {
        state.PauseTiming();
        x = signal;
        state.ResumeTiming();
        stage(probe, x.data());
        benchmark::ClobberMemory();
    }
}

void BM_Uncompression(benchmark::State& state) {
    const auto& in = Inputs();
    StageProbe probe;
    probe.Set(static_cast<int>(in.input.size()), kGain);
    std::vector<float> raw = in.input;
    std::vector<float> x(2 * raw.size());
    for (auto _ : state) {
        probe.Uncompression(raw.data(), x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Uncompression)->Unit(benchmark::kMicrosecond);

void BM_Filter(benchmark::State& state) {
    RunStage(state, Inputs().filter, [](StageProbe& p, float* x) { p.Filter(x); });
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMicrosecond);

void BM_Anisotropic(benchmark::State& state) {
    RunStage(state, Inputs().smoothing, [](StageProbe& p, float* x) { p.Anisotropic(x); });
}
BENCHMARK(BM_Anisotropic)->Unit(benchmark::kMicrosecond);

void BM_DetectQRS(benchmark::State& state) {
    RunStage(state, Inputs().detection, [](StageProbe& p, float* x) { p.DetectQRS(x); });
}
BENCHMARK(BM_DetectQRS)->Unit(benchmark::kMicrosecond);

void BM_RemoveBaseline(benchmark::State& state) {
    const auto& beats = Inputs().beats;
    RunStage(state, Inputs().baseline, [&](StageProbe& p, float* x) {
        p.SetBeats(beats);
        p.RemoveBaseline(x, p.m_pBeatPos, p.m_nBeatCount);
    });
}
BENCHMARK(BM_RemoveBaseline)->Unit(benchmark::kMicrosecond);

void BM_ArrhythmiaAnalysis(benchmark::State& state) {
    const auto& beats = Inputs().classifyBeats;
    RunStage(state, Inputs().classify, [&](StageProbe& p, float* x) {
        p.SetBeats(beats);
        p.ArrhythmiaAnalysis(x);
    });
}
BENCHMARK(BM_ArrhythmiaAnalysis)->Unit(benchmark::kMicrosecond);

// The residual from the envelope and kappa as Anisotropic computes them.
struct ConductionInput {
    std::vector<float> m;  // largest residual of nine around each sample
    float kappa2 = 0.0f;
};

const ConductionInput& Conduction() {
    static const ConductionInput c = [] {
        const auto& x = Inputs().smoothing;
        const int total = static_cast<int>(x.size());
        std::vector<float> e(x.size()), g(x.size()), m(x.size());
        vexa::WindowMinRange(x.data(), e.data(), 5, total - 6, 5);
        vexa::WindowMaxRange(e.data(), g.data(), 5, total - 6, 5);
        vexa::WindowMaxRange(g.data(), e.data(), 5, total - 6, 5);
        vexa::WindowMinRange(e.data(), g.data(), 5, total - 6, 5);
        for (int i = 5; i <= total - 6; ++i) {
            const float d = x[i] - g[i];
            e[i] = d < 0 ? -d : d;
        }
        const float kappa = vexa::ContrastScale(e.data(), 5, total - 6, total);
        vexa::WindowMaxRange(e.data(), m.data(), 5, total - 6, 4);
        return ConductionInput{m, kappa * kappa};
    }();
    return c;
}

void BM_Conduction(benchmark::State& state) {
    const auto& c = Conduction();
    const int total = static_cast<int>(c.m.size());
    std::vector<float> g(c.m.size());
    for (auto _ : state) {
        vexa::ConductionFromResidual(c.m.data(), g.data(), c.kappa2, 5, total - 6);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Conduction)->Unit(benchmark::kMicrosecond);

void BM_Diffusion(benchmark::State& state) {
    const auto& c = Conduction();
    const int total = static_cast<int>(c.m.size());
    std::vector<float> g(c.m.size());
    vexa::ConductionFromResidual(c.m.data(), g.data(), c.kappa2, 5, total - 6);
    const auto& signal = Inputs().smoothing;
    std::vector<float> x(signal.size()), t(signal.size());
    vexa::Workspace workspace;  // as inside SignalProcess
    for (auto _ : state) {
        state.PauseTiming();
        x = signal;
        workspace.Reserve(4 * signal.size() * sizeof(float));
        state.ResumeTiming();
        vexa::DiffusionPasses(x.data(), t.data(), g.data(), 5, total - 6, 200, &workspace);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Diffusion)->Unit(benchmark::kMicrosecond);

void BM_WindowMinMax(benchmark::State& state) {
    const auto& x = Inputs().smoothing;
    const int total = static_cast<int>(x.size());
    std::vector<float> a(x.size()), b(x.size());
    for (auto _ : state) {
        vexa::WindowMinRange(x.data(), a.data(), 5, total - 6, 5);
        vexa::WindowMaxRange(a.data(), b.data(), 5, total - 6, 5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WindowMinMax)->Unit(benchmark::kMicrosecond);

void BM_Morphology(benchmark::State& state) {
    const auto& x = Inputs().detection;
    const int total = static_cast<int>(x.size());
    std::vector<float> a(x.size()), b(x.size()), c(x.size());
    for (auto _ : state) {
        vexa::MorphOpen(x.data(), a.data(), total, 2);
        vexa::MorphClose(x.data(), b.data(), total, 2);
        vexa::MorphOpen(x.data(), a.data(), total, 5);
        vexa::MorphClose(a.data(), c.data(), total, 5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Morphology)->Unit(benchmark::kMicrosecond);

void BM_Wavelet(benchmark::State& state) {
    const auto& x = Inputs().classify;
    float out[150];
    for (auto _ : state) {
        for (int w = 0; w < 3000; ++w) {
            vexa::WaveletTransform(x.data() + 100 + 20 * w, out);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_Wavelet)->Unit(benchmark::kMicrosecond);

}  // namespace
