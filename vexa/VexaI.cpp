// CVexaI: object lifetime, the processing frame, rate doubling and scaling.
#include "vexa/VexaI.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vexa/Kernels.h"
#include "vexa/WorkBuffer.h"

namespace {
constexpr int32_t kBeatCapacity = 10000;
}

void CVexaI::AllocateBeatArrays() {
    m_posStore = vexa::TryAllocate<int32_t>(kBeatCapacity);
    m_typeStore = vexa::TryAllocate<int32_t>(kBeatCapacity);
    if (!m_posStore || !m_typeStore) {
        m_posStore.reset();
        m_typeStore.reset();
    }
    m_pBeatPos = m_posStore.get();
    m_pBeatType = m_typeStore.get();
    m_nCapacity = m_pBeatPos ? kBeatCapacity : 0;
}

CVexaI::CVexaI() { AllocateBeatArrays(); }

CVexaI::CVexaI(const CVexaI& other) { *this = other; }

CVexaI& CVexaI::operator=(const CVexaI& other) {
    if (this == &other) return *this;
    if (!m_pBeatPos) AllocateBeatArrays();
    m_nSamples = other.m_nSamples;
    m_fGain = other.m_fGain;
    m_bWorkFailed = other.m_bWorkFailed;
    m_pWorkspace = nullptr;
    if (m_pBeatPos && other.m_pBeatPos) {
        std::memcpy(m_pBeatPos, other.m_pBeatPos, sizeof(int32_t) * kBeatCapacity);
        std::memcpy(m_pBeatType, other.m_pBeatType, sizeof(int32_t) * kBeatCapacity);
        m_nBeatCount = other.m_nBeatCount;
    } else {
        m_nBeatCount = 0;
    }
    return *this;
}

CVexaI::~CVexaI() = default;

int CVexaI::SignalProcess(float* in, float* out, int n, float gain) {
    m_fGain = gain;
    m_nSamples = n;
    m_nBeatCount = 0;
    m_bWorkFailed = false;
    if (n <= 0 || n > INT_MAX / 2 || !in || !out) return 1;
    const size_t total = 2 * static_cast<size_t>(n);
    if (!m_pBeatPos) {
        std::fill_n(out, total, 0.0f);
        return 1;
    }
    std::fill_n(m_pBeatType, m_nCapacity, vexa::kBeatNonNormal);

    // One work area per thread, kept for the next call: the peak is QRS detection
    // with seven arrays of 2n floats (six of its own and one of the morphology),
    // or six and the two beat-sized tables of the threshold estimate, or the
    // smoothing with three arrays and the diffusion's scratch; the
    // classification's tables take at most 32 bytes a beat. Each array may lose
    // 64 bytes to alignment. Without it the stages allocate for themselves.
    thread_local vexa::Workspace workspace;
    const size_t array = total * sizeof(float) + 64;
    const size_t beats = static_cast<size_t>(m_nCapacity);
    const size_t detection = 6 * array + std::max(array, 2 * (beats * 4 + 64));
    const size_t smoothing =
        3 * array + vexa::DiffusionScratchFloats(static_cast<int>(total)) * sizeof(float) + 64;
    const size_t bytes = std::max(detection, smoothing) + 32 * beats + 8 * 64;
    struct Use {
        CVexaI& self;
        ~Use() { self.m_pWorkspace = nullptr; }
    } use{*this};
    if (workspace.Reserve(bytes)) m_pWorkspace = &workspace;

    // Each stage sets m_bWorkFailed when it cannot allocate its work buffers.
    auto failed = [&] {
        if (!m_bWorkFailed) return false;
        std::fill_n(out, total, 0.0f);
        m_nBeatCount = 0;
        std::fill_n(m_pBeatType, m_nCapacity, vexa::kBeatNonNormal);
        return true;
    };

    Uncompression(in, out);
    if (failed()) return 1;
    Filter(out);
    if (failed()) return 1;
    AdaptiveHPF(out);
    AdjustAmp(out, gain);
    Anisotropic(out);
    if (failed()) return 1;
    AdjustAmp(out, 1.0f / gain);
    DetectQRS(out);
    if (failed()) return 1;
    const bool classify = m_nBeatCount > 100 && m_nBeatCount < m_nCapacity;
    if (classify) {
        RemoveBaseline(out, m_pBeatPos, m_nBeatCount);
        if (failed()) return 1;
    }
    AdjustAmp(out, gain);
    if (m_nBeatCount > 100 && m_nBeatCount < m_nCapacity) {
        ArrhythmiaAnalysis(out);
        if (failed()) return 1;
    }
    return 1;
}

void CVexaI::Uncompression(float* in, float* out) {
    static constexpr float h[6] = {0.3327f, 0.8069f, 0.4599f, -0.135f, -0.0854f, 0.0352f};
    const int n = m_nSamples;
    const int total = 2 * n;
    // z: the input with a zero inserted before every sample, preceded by five
    // zeros so every output sample takes all six taps.
    vexa::WorkBuffer<float> z(m_pWorkspace, static_cast<size_t>(total) + 5, vexa::kUnfilled);
    if (!z) {
        m_bWorkFailed = true;
        return;
    }
    float* zs = z.get() + 5;
    for (int i = -5; i < 0; ++i) zs[i] = 0.0f;
    for (int i = 0; i < n; ++i) {
        zs[2 * i] = 0.0f;
        zs[2 * i + 1] = in[i];
    }
    for (int j = 0; j < total; ++j)
        out[j] = h[0] * zs[j] + h[1] * zs[j - 1] + h[2] * zs[j - 2] + h[3] * zs[j - 3] + h[4] * zs[j - 4] +
                 h[5] * zs[j - 5];
}

void CVexaI::AdjustAmp(float* x, float factor) {
    const int total = 2 * m_nSamples;
    for (int j = 0; j < total; ++j) x[j] = factor * x[j];
}
