// Conditioning stages: mains notch, offset removal and low-pass; drift removal;
// and the shared shape routines used by detection and classification.
#include <algorithm>

#include "vexa/Kernels.h"
#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

void CVexaI::Filter(float* x) {
    // Symmetric 26-tap low-pass; c[25 - k] = c[k].
    static constexpr float kHalf[13] = {-0.0007f, 0.0019f,  0.006f,   0.0014f,  -0.0126f, -0.0119f, 0.0178f,
                                        0.035f,   -0.0123f, -0.0778f, -0.0262f, 0.1858f,  0.3958f};
    constexpr int kTaps = 26;
    const int total = 2 * m_nSamples;
    if (total <= 0) return;

    // u holds y - 1300 preceded by 25 zeros (nothing before the start).
    vexa::WorkBuffer<float> buffer(m_pWorkspace, static_cast<size_t>(total) + kTaps - 1, vexa::kUnfilled);
    if (!buffer) {
        m_bWorkFailed = true;
        return;
    }
    std::fill_n(buffer.get(), kTaps - 1, 0.0f);
    float* u = buffer.get() + (kTaps - 1);

    // Notch at 60 Hz on the unfiltered input, gain 1 at 0 Hz.
    float prev1 = 0.0f, prev2 = 0.0f;
    for (int j = 0; j < total; ++j) {
        const float v = x[j];
        const float y = 0.53350407f * (v - 0.1256f * prev1 + prev2);
        u[j] = y - 1300.0f;
        prev2 = prev1;
        prev1 = v;
    }

    // x[j] = c0*u[j] + c1*u[j-1] + ... + c25*u[j-25], summed in this order.
    float c[kTaps];
    for (int k = 0; k < kTaps; ++k) c[k] = k < 13 ? kHalf[k] : kHalf[kTaps - 1 - k];
    vexa::LowPassKernel(u, c, x, total);
}

void CVexaI::AdaptiveHPF(float* x) {
    const int total = 2 * m_nSamples;
    float s = 0.0f;
    for (int j = 0; j < total; ++j) {
        const float v = x[j];
        x[j] = v - s;
        s = s + (v - s) * 0.0025132562f;
    }
}

float CVexaI::Coefficient(float* a, float* b, int count) { return vexa::CorrelationCoefficient(a, b, count); }

void CVexaI::WaveletFilter(float* in, float* out) { vexa::WaveletTransform(in, out); }
