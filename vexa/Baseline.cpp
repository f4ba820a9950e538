// Baseline removal: a natural cubic spline through one iso-electric point
// before each beat is subtracted from the signal.
#include <algorithm>

#include "vexa/Spline.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

void CVexaI::RemoveBaseline(float* x, int* beats, int count) {
    const int total = 2 * m_nSamples;
    if (count <= 0 || total <= 0) return;
    const size_t n = static_cast<size_t>(count);
    vexa::WorkBuffer<float> xsStore(m_pWorkspace, n, vexa::kUnfilled);
    vexa::WorkBuffer<float> ysStore(m_pWorkspace, n, vexa::kUnfilled);
    vexa::WorkBuffer<float> y2Store(m_pWorkspace, n, vexa::kUnfilled);
    vexa::WorkBuffer<float> workStore(m_pWorkspace, n, vexa::kUnfilled);
    vexa::WorkBuffer<float> baseline(m_pWorkspace, static_cast<size_t>(total), vexa::kUnfilled);
    if (!xsStore || !ysStore || !y2Store || !workStore || !baseline) {
        m_bWorkFailed = true;
        return;
    }
    float* xs = xsStore.get();
    float* ys = ysStore.get();

    // One knot per beat at its flat point. A knot that is not strictly after
    // the previous kept one is dropped: the spline needs ascending knots.
    int knots = 0;
    float window[50];
    for (int k = 0; k < count; ++k) {
        const int p = beats[k];
        for (int i = 0; i < 50; ++i) window[i] = x[std::clamp(p - 49 + i, 0, total - 1)];
        const int pos = std::clamp(p - GetISOpoint(window), 0, total - 1);
        if (knots > 0 && !(static_cast<float>(pos) > xs[knots - 1])) continue;
        xs[knots] = static_cast<float>(pos);
        ys[knots] = x[pos];
        ++knots;
    }
    if (!vexa::CubicSpline(xs, ys, y2Store.get(), workStore.get(), knots)) return;

    const int firstKnot = static_cast<int>(xs[0]);
    vexa::SplineFill(xs, ys, y2Store.get(), knots, firstKnot, total, baseline.get());
    for (int i = 0; i < firstKnot; ++i) baseline[i] = ys[0];
    for (int i = 0; i < total; ++i) x[i] = x[i] - baseline[i];
}

int CVexaI::GetISOpoint(float* window) {
    float v[50];
    float d[50] = {};
    for (int i = 0; i < 50; ++i) v[i] = window[i] * m_fGain * 0.2f;
    for (int i = 15; i < 50; ++i) d[i] = 2.0f * (v[i] - v[i - 1]);
    auto flat = [](float s) { return s < 0.2f && s > -0.2f; };
    for (int n = 47; n >= 18; --n)
        if (flat(d[n - 1]) && flat(d[n]) && flat(d[n + 1])) return n;
    return 30;
}
