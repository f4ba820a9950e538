// QRS detection: slope-energy feature against a per-minute threshold, beat
// placed at the largest value of the baseline-free detail signal.
#include <algorithm>

#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

namespace {

constexpr int kBlock = 15000;          // 60 s at 250 per second
constexpr float kFirstThreshold = 300.0f;
constexpr int kMinRun = 8;             // runs must be longer than this

// First position of the largest detail value above -1000 in i = from..to,
// skipping i <= 2; 0 when none.
int PeakInRun(const float* detail, int from, int to) {
    float best = -1000.0f;
    int g = 0;
    for (int i = std::max(from, 3); i <= to; ++i) {
        if (detail[i] > best) {
            best = detail[i];
            g = i;
        }
    }
    return g;
}

// Running mean of the last 30 slope-energy values (fewer at the start),
// each window summed in double in the order s[i], s[i-1], ... and rounded to
// float. Done in chunks so the sums of neighbouring windows run side by side.
void RunningMean(const float* s, float* e, int first, int last) {
    constexpr int kLen = 30;
    constexpr int kChunk = 512;
    double acc[kChunk];
    for (int i0 = first; i0 <= last; i0 += kChunk) {
        const int count = std::min(kChunk, last - i0 + 1);
        if (i0 < kLen) {
            for (int c = 0; c < count; ++c) {
                const int i = i0 + c;
                double sum = 0.0;
                int values = 0;
                for (int k = 0; k < kLen && i - k >= 0; ++k, ++values) sum += s[i - k];
                e[i] = static_cast<float>(sum / values);
            }
            continue;
        }
        for (int c = 0; c < count; ++c) acc[c] = 0.0;
        for (int k = 0; k < kLen; ++k) {
            const float* src = s + i0 - k;
            for (int c = 0; c < count; ++c) acc[c] += src[c];
        }
        for (int c = 0; c < count; ++c) e[i0 + c] = static_cast<float>(acc[c] / kLen);
    }
}

}  // namespace

void CVexaI::DetectQRS(float* x) {
    const int total = 2 * m_nSamples;
    m_nBeatCount = 0;
    if (total <= 0) return;
    const size_t size = static_cast<size_t>(total);
    vexa::WorkBuffer<float> smooth(m_pWorkspace, size);   // F
    vexa::WorkBuffer<float> detail(m_pWorkspace, size);   // C
    vexa::WorkBuffer<float> feature(m_pWorkspace, size);  // A
    vexa::WorkBuffer<float> t1(m_pWorkspace, size);
    vexa::WorkBuffer<float> t2(m_pWorkspace, size);
    vexa::WorkBuffer<float> t3(m_pWorkspace, size);
    if (!smooth || !detail || !feature || !t1 || !t2 || !t3) {
        m_bWorkFailed = true;
        return;
    }
    float* F = smooth.get();
    float* C = detail.get();
    float* A = feature.get();

    // Smoothed signal: mean of the 5-sample opening and closing.
    if (!vexa::MorphOpen(x, t1.get(), total, 2, m_pWorkspace) || !vexa::MorphClose(x, t2.get(), total, 2, m_pWorkspace)) {
        m_bWorkFailed = true;
        return;
    }
    for (int i = 0; i < total; ++i) F[i] = (t1[i] + t2[i]) / 2.0f;

    // Detail signal: x less its 11-sample closing of the opening.
    std::fill_n(t1.get(), size, 0.0f);
    std::fill_n(t2.get(), size, 0.0f);
    if (!vexa::MorphOpen(x, t1.get(), total, 5, m_pWorkspace) || !vexa::MorphClose(t1.get(), t2.get(), total, 5, m_pWorkspace)) {
        m_bWorkFailed = true;
        return;
    }
    for (int i = 5; i <= total - 6; ++i) C[i] = x[i] - t2[i];

    // Slope energy s (t3) and its running mean e (t1).
    float* s = t3.get();
    for (int i = 2; i <= total - 3; ++i) {
        const float d = (F[i + 2] - F[i - 2]) + 4.0f * (F[i + 1] - F[i - 1]);
        s[i] = d * d * 0.027777778f;
    }
    float* e = t1.get();
    std::fill_n(e, size, 0.0f);
    RunningMean(s, e, 2, total - 3);

    // Feature: rise of the slope energy over 40 samples, never negative.
    for (int i = 43; i <= total - 3; ++i) {
        const float a = e[i] - e[i - 40];
        A[i] = a >= 0.0f ? a : 0.0f;
    }

    // A threshold per 60-second block.
    const int blocks = total / kBlock;
    float* thr = t2.get();  // blocks <= total / 15000, so it fits
    for (int k = 0; k < blocks; ++k) {
        const float t = EstimateThreshold(C + kBlock * k, A + kBlock * k, kBlock, static_cast<int>(kFirstThreshold));
        if (m_bWorkFailed) return;
        thr[k] = t == 0.0f ? kFirstThreshold : t;
    }

    // Final scan.
    std::fill_n(A, std::min(11, total), 0.0f);
    m_nBeatCount = 0;
    int lastStored = 0;
    int run = 0;
    float theta = blocks > 0 ? thr[0] : kFirstThreshold;
    int nextBlock = 1;
    long blockEnd = kBlock;
    for (int j = 50; j <= total - 11; ++j) {
        if (A[j] > theta) {
            ++run;
            continue;
        }
        if (run <= kMinRun) continue;  // short runs accumulate
        int g = PeakInRun(C, j - run - 10, j - run / 4);
        if (g > 50) {
            if (x[g + 1] > x[g])
                g = g + 1;
            else if (x[g - 1] > x[g])
                g = g - 1;
            if (m_nBeatCount < m_nCapacity && (m_nBeatCount == 0 || g != lastStored)) {
                m_pBeatPos[m_nBeatCount++] = g;
                lastStored = g;
            }
        }
        if (j > blockEnd && nextBlock < blocks) {
            theta = thr[nextBlock++];
            blockEnd += kBlock;
        }
        run = 0;
    }
}

float CVexaI::EstimateThreshold(float* signal, float* feature, int count, int threshold) {
    constexpr int kWindow = 100;
    constexpr int kMaxTemplates = 50;
    const float limit = static_cast<float>(threshold);
    vexa::WorkBuffer<float> peaks(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    vexa::WorkBuffer<int> labels(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    if (!peaks || !labels) {
        m_bWorkFailed = true;
        return 0.0f;
    }

    // Candidates with the fixed threshold; positions go to m_pBeatPos as scratch.
    int run = 0;
    float peak = 0.0f;
    int candidates = 0;
    int last = 0;
    for (int j = 50; j <= count - 11; ++j) {
        if (feature[j] > limit) {
            if (feature[j] > peak) peak = feature[j];
            ++run;
            continue;
        }
        if (run <= kMinRun) continue;
        const int g = PeakInRun(signal, j - run - 10, j - run / 4);
        if (g > 100 && g < count - 100 && candidates < m_nCapacity && (candidates == 0 || g != last)) {
            m_pBeatPos[candidates] = g;
            peaks[candidates] = peak;
            ++candidates;
            last = g;
        }
        run = 0;
        peak = 0.0f;
    }
    if (candidates == 0) return 0.0f;

    // Group the candidates by the shape of their 100-sample windows.
    float templates[kMaxTemplates][kWindow] = {};
    int members[kMaxTemplates] = {};
    int templateCount = 1;
    std::copy_n(signal + m_pBeatPos[0] - 50, kWindow, templates[0]);
    labels[0] = 0;
    for (int c = 1; c < candidates; ++c) {
        float* window = signal + m_pBeatPos[c] - 50;
        float best = -1.0f;
        int bestT = 0;
        for (int t = 0; t < templateCount && best < 0.5f; ++t) {
            const float r = Coefficient(window, templates[t], kWindow);
            if (r > best) {
                best = r;
                bestT = t;
            }
        }
        if (best >= 0.25f) {
            const int n = ++members[bestT];
            for (int k = 0; k < kWindow; ++k) templates[bestT][k] += (window[k] - templates[bestT][k]) / n;
            labels[c] = bestT;
        } else if (templateCount < kMaxTemplates) {
            std::copy_n(window, kWindow, templates[templateCount]);
            members[templateCount] = 1;
            labels[c] = templateCount++;
        } else {
            labels[c] = -1;  // no group
        }
    }

    int dominant = 0;
    int most = 0;
    for (int t = 0; t < templateCount; ++t) {
        if (members[t] > most) {
            most = members[t];
            dominant = t;
        }
    }

    double sum = 0.0;
    int n = 0;
    for (int c = 0; c < candidates; ++c) {
        if (labels[c] == dominant) {
            sum += peaks[c];
            ++n;
        }
    }
    if (n == 0) return 0.0f;
    return 0.33f * static_cast<float>(sum / n);
}
