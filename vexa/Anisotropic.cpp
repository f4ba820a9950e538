// Edge-preserving smoothing: nonlinear diffusion whose conduction is small
// where the signal departs from its morphological envelope (the QRS complex).
#include <algorithm>

#include "vexa/Diffusion.h"
#include "vexa/Kernels.h"
#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

namespace vexa {

namespace {

inline int HistogramBin(float residual) {
    const float v = residual + 0.5f;
    if (!(v >= 0.0f)) return 0;
    if (v >= 100.0f) return 99;
    return static_cast<int>(v);
}

}  // namespace

float ContrastScale(const float* residual, int first, int last, int total) {
    // The bins of a chunk first (a loop the compiler vectorises), then four
    // partial histograms, one per position modulo four, so that runs of samples
    // in the same bin do not wait for each other's counts.
    int partial[4][100] = {};
    constexpr int kChunk = 256;
    int binOf[kChunk];
    for (int c0 = first; c0 <= last; c0 += kChunk) {
        const int n = last - c0 + 1 < kChunk ? last - c0 + 1 : kChunk;
        for (int k = 0; k < n; ++k) binOf[k] = HistogramBin(residual[c0 + k]);
        int k = 0;
        for (; k + 3 < n; k += 4) {
            ++partial[0][binOf[k]];
            ++partial[1][binOf[k + 1]];
            ++partial[2][binOf[k + 2]];
            ++partial[3][binOf[k + 3]];
        }
        for (; k < n; ++k) ++partial[0][binOf[k]];
    }
    int histogram[100];
    for (int b = 0; b < 100; ++b)
        histogram[b] = partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
    // Bins are added until they hold 90 % of the full length (not only of the
    // counted samples) or 90 bins are in.
    const double limit = 0.9 * total;
    long sum = 0;
    int bins = 0;
    while (sum < limit && bins < 90) sum += histogram[bins++];
    return bins > 4 ? static_cast<float>(bins) : 4.0f;
}

void DiffusionStep(const float* __restrict src, float* __restrict dst, const float* __restrict g, int first,
                   int last) {
    for (int i = first; i <= last; ++i) {
        const float xi = src[i];
        dst[i] = xi + 0.1f * (g[i] * (src[i + 1] - xi) - g[i] * (xi - src[i - 1]));
    }
}

void ConductionFromResidual(const float* m, float* g, float kappa2, int first, int last) {
    ConductionKernel(m, g, kappa2, first, last);
}

void DiffusionPasses(float* x, float* t, const float* g, int first, int last, int passes,
                     Workspace* workspace) {
    if (last < first) return;
    WorkBuffer<float> scratch(workspace, DiffusionScratchFloats(last - first + 1), kUnfilled);
    DiffusionKernel(x, t, g, first, last, passes, scratch.get());
}

}  // namespace vexa

void CVexaI::Anisotropic(float* x) {
    const int total = 2 * m_nSamples;
    if (total <= 10) return;
    const size_t size = static_cast<size_t>(total);
    vexa::WorkBuffer<float> e(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> g(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> t(m_pWorkspace, size, vexa::kUnfilled);
    if (!e || !g || !t) {
        m_bWorkFailed = true;
        return;
    }
    const int first = 5;
    const int last = total - 6;
    // Only first..last of each array is ever written; the five entries at either
    // end of E and G are read by the windows and count as zero.
    for (float* a : {e.get(), g.get()}) {
        std::fill_n(a, first, 0.0f);
        std::fill_n(a + last + 1, total - 1 - last, 0.0f);
    }

    // Closing of the opening with an 11-sample element; E and G read as zero
    // outside 5..N-6.
    vexa::WindowMinRange(x, e.get(), first, last, 5);
    vexa::WindowMaxRange(e.get(), g.get(), first, last, 5);
    vexa::WindowMaxRange(g.get(), e.get(), first, last, 5);
    vexa::WindowMinRange(e.get(), g.get(), first, last, 5);

    // Residual from the envelope, and the contrast scale from its histogram.
    for (int i = first; i <= last; ++i) {
        const float d = x[i] - g[i];
        e[i] = d < 0 ? -d : d;
    }
    const float kappa = vexa::ContrastScale(e.get(), first, last, total);
    const float kappa2 = kappa * kappa;

    // Conduction from the largest residual of nine around each sample.
    float* m = t.get();
    vexa::WindowMaxRange(e.get(), m, first, last, 4);
    vexa::ConductionFromResidual(m, g.get(), kappa2, first, last);

    // 200 diffusion passes.
    vexa::DiffusionPasses(x, t.get(), g.get(), first, last, 200, m_pWorkspace);
}
