// Beat classification by QRS shape, removal of spurious detections next to
// dominant beats, and rhythm classification of the RR intervals.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

namespace {

constexpr int kWindow = 150;
constexpr int kMaxTemplates = 50;
constexpr int kNoGroup = -1;

// The 150 samples x[p+d-50 .. p+d+99], each index clamped into the signal.
void BeatWindow(const float* x, int total, int p, int d, float* out) {
    const int start = p + d - 50;
    for (int k = 0; k < kWindow; ++k) {
        const int i = std::clamp(start + k, 0, total - 1);
        out[k] = x[i];
    }
}

}  // namespace

void CVexaI::ArrhythmiaAnalysis(float* x) {
    const int total = 2 * m_nSamples;
    if (m_nBeatCount <= 0 || total <= 0) return;
    vexa::WorkBuffer<int> labelStore(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    vexa::WorkBuffer<unsigned char> flagStore(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    if (!labelStore || !flagStore) {
        m_bWorkFailed = true;
        return;
    }
    int* labels = labelStore.get();

    const int start = m_pBeatPos[0] <= 50 ? 1 : 0;
    if (m_pBeatPos[m_nBeatCount - 1] + 100 > total) --m_nBeatCount;
    const int count = m_nBeatCount;
    // Beats before the start beat are never compared: they belong to no group.
    for (int b = 0; b < start && b < count; ++b) labels[b] = kNoGroup;

    float templates[kMaxTemplates][kWindow] = {};
    float transformed[kMaxTemplates][kWindow] = {};  // WaveletFilter of each template
    float members[kMaxTemplates] = {};
    float window[kWindow];
    float shape[kWindow];
    int templateCount = 0;
    if (start < count) {
        BeatWindow(x, total, m_pBeatPos[start], 0, templates[0]);
        WaveletFilter(templates[0], transformed[0]);
        labels[start] = 0;
        templateCount = 1;
    }

    static constexpr int kShifts[7] = {0, -1, 1, -2, 2, -3, 3};
    for (int b = start + 1; b < count; ++b) {
        const int p = m_pBeatPos[b];
        float best = -1.0f;
        int bestT = 0;
        int bestD = 0;
        for (int s = 0; s < 7 && best < 0.5f; ++s) {
            BeatWindow(x, total, p, kShifts[s], window);
            WaveletFilter(window, shape);
            for (int t = 0; t < templateCount && best < 0.5f; ++t) {
                // The transform of a template is kept beside it; it equals a
                // fresh transform because the template changes only below.
                const float r = Coefficient(shape, transformed[t], kWindow);
                if (r > best) {
                    best = r;
                    bestT = t;
                    bestD = kShifts[s];
                }
            }
        }
        if (best < 0.16f) {
            if (templateCount < kMaxTemplates) {
                BeatWindow(x, total, p, 0, templates[templateCount]);
                WaveletFilter(templates[templateCount], transformed[templateCount]);
                members[templateCount] = 1.0f;
                labels[b] = templateCount++;
            } else {
                labels[b] = kNoGroup;
            }
        } else {
            const float n = members[bestT] += 1.0f;
            BeatWindow(x, total, p, bestD, window);
            float* tpl = templates[bestT];
            for (int k = 0; k < kWindow; ++k) tpl[k] += (window[k] - tpl[k]) / n;
            WaveletFilter(tpl, transformed[bestT]);
            labels[b] = bestT;
        }
    }

    int dominant = 0;
    float most = 0.0f;
    for (int t = 0; t < templateCount; ++t) {
        if (members[t] > most) {
            most = members[t];
            dominant = t;
        }
    }

    // A non-dominant beat closer than 500 ms to a dominant one is spurious.
    unsigned char* flagged = flagStore.get();
    for (int b = 1; b <= count - 2; ++b) {
        if (labels[b] != dominant) continue;
        if (labels[b - 1] != dominant && m_pBeatPos[b] - m_pBeatPos[b - 1] < 125) flagged[b - 1] = 1;
        if (labels[b + 1] != dominant && m_pBeatPos[b + 1] - m_pBeatPos[b] < 125) flagged[b + 1] = 1;
    }
    int kept = 0;
    for (int b = 0; b < count; ++b) {
        if (flagged[b]) continue;
        m_pBeatPos[kept] = m_pBeatPos[b];
        labels[kept] = labels[b];
        ++kept;
    }
    m_nBeatCount = kept;

    RRIAnalysis(dominant, labels);
}

void CVexaI::RRIAnalysis(int dominant, int* labels) {
    constexpr int kMaxClusters = 50;
    std::fill_n(m_pBeatType, m_nCapacity, 0);
    const size_t cap = static_cast<size_t>(m_nCapacity);
    vexa::WorkBuffer<int> posStore(m_pWorkspace, cap);        // dominant positions P
    vexa::WorkBuffer<int> rrStore(m_pWorkspace, cap);         // intervals D
    vexa::WorkBuffer<int> pairStore(m_pWorkspace, cap);       // pair labels
    vexa::WorkBuffer<unsigned char> normalStore(m_pWorkspace, cap);   // dominant beat typed normal
    vexa::WorkBuffer<unsigned char> deleteStore(m_pWorkspace, cap);   // beat inside a normal interval
    vexa::WorkBuffer<int64_t> spanStore(m_pWorkspace, cap);           // normal intervals
    if (!posStore || !rrStore || !pairStore || !normalStore || !deleteStore || !spanStore) {
        m_bWorkFailed = true;
        return;
    }
    int* P = posStore.get();
    int* D = rrStore.get();
    int* pairLabel = pairStore.get();

    int m = 0;
    for (int b = 0; b < m_nBeatCount; ++b)
        if (labels[b] == dominant) P[m++] = m_pBeatPos[b];
    for (int i = 0; i + 1 < m; ++i) D[i] = P[i + 1] - P[i];
    // D[i] of a missing interval stays 0.

    float cx[kMaxClusters] = {};
    float cy[kMaxClusters] = {};
    float members[kMaxClusters] = {};
    bool included[kMaxClusters] = {};
    int clusters = 1;
    cx[0] = static_cast<float>(D[0]);
    cy[0] = static_cast<float>(D[1]);
    members[0] = 1.0f;
    pairLabel[0] = 0;
    for (int i = 1; i <= m - 3; ++i) {
        const float px = static_cast<float>(D[i]);
        const float py = static_cast<float>(D[i + 1]);
        int nearest = 0;
        float nearestDist = 0.0f;
        for (int c = 0; c < clusters; ++c) {
            const float dx = px - cx[c];
            const float dy = py - cy[c];
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (c == 0 || dist <= nearestDist) {  // the later cluster wins a tie
                nearestDist = dist;
                nearest = c;
            }
        }
        if (nearestDist > 20.0f && clusters < kMaxClusters) {
            // A new cluster starts with no members: the first pair to join it
            // replaces its centre.
            cx[clusters] = px;
            cy[clusters] = py;
            members[clusters] = 0.0f;
            pairLabel[i] = clusters++;
        } else {
            const float n = members[nearest] += 1.0f;
            cx[nearest] += (px - cx[nearest]) / n;
            cy[nearest] += (py - cy[nearest]) / n;
            pairLabel[i] = nearest;
        }
    }

    // Normal cluster: the largest, unless a cluster within the rhythm bounds
    // (steady intervals of 200 to 1500 ms) has members; then the largest of those.
    int normal = 0;
    for (int c = 1; c < clusters; ++c)
        if (members[c] > members[normal]) normal = c;
    float inBoundsMost = 0.0f;
    for (int c = 0; c < clusters; ++c) {
        const bool steady = std::fabs(cx[c] - cy[c]) < 19.0f;
        const bool plausible = cx[c] > 50.0f && cx[c] < 375.0f;
        if (steady && plausible && members[c] > inBoundsMost) {
            inBoundsMost = members[c];
            normal = c;
        }
    }

    // Grow the normal group by steady clusters near an included one.
    included[normal] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (int j = 0; j < clusters; ++j) {
            if (included[j] || !(std::fabs(cx[j] - cy[j]) < 19.0f)) continue;
            for (int c = 0; c < clusters; ++c) {
                if (!included[c]) continue;
                const float dx = cx[j] - cx[c];
                const float dy = cy[j] - cy[c];
                if (std::sqrt(dx * dx + dy * dy) <= 70.0f) {
                    included[j] = true;  // mapped to the normal cluster
                    grew = true;
                    break;
                }
            }
        }
    }

    // Normal intervals: their beats are normal, detections inside them spurious.
    // The last interval starts no pair and is not counted.
    unsigned char* normalBeat = normalStore.get();
    int64_t* spans = spanStore.get();  // (start << 32 | end) of each normal interval
    int spanCount = 0;
    for (int i = 0; i <= m - 3; ++i) {
        if (!included[pairLabel[i]]) continue;
        normalBeat[i] = 1;
        normalBeat[i + 1] = 1;
        if (P[i] < P[i + 1])
            spans[spanCount++] = (static_cast<int64_t>(P[i]) << 32) | static_cast<uint32_t>(P[i + 1]);
    }
    // A beat is deleted when it lies strictly inside any normal interval: among
    // the intervals starting before it, the latest end must lie after it.
    std::sort(spans, spans + spanCount);
    int* reach = D;  // running maximum of the interval ends; D is no longer needed
    for (int s = 0; s < spanCount; ++s) {
        const int end = static_cast<int>(spans[s] & 0xffffffff);
        reach[s] = s == 0 ? end : std::max(reach[s - 1], end);
    }
    unsigned char* deleted = deleteStore.get();
    for (int k = 0; k < m_nBeatCount; ++k) {
        const int64_t key = static_cast<int64_t>(m_pBeatPos[k]) << 32;  // spans starting before p
        const int before = static_cast<int>(std::lower_bound(spans, spans + spanCount, key) - spans);
        if (before > 0 && reach[before - 1] > m_pBeatPos[k]) deleted[k] = 1;
    }

    int kept = 0;
    for (int k = 0; k < m_nBeatCount; ++k) {
        if (deleted[k]) continue;
        m_pBeatPos[kept++] = m_pBeatPos[k];
    }
    m_nBeatCount = kept;

    // Type 1 for a beat at the position of a dominant beat typed normal.
    int normalCount = 0;
    for (int i = 0; i < m; ++i)
        if (normalBeat[i]) P[normalCount++] = P[i];
    std::sort(P, P + normalCount);
    for (int k = 0; k < m_nBeatCount; ++k)
        m_pBeatType[k] = std::binary_search(P, P + normalCount, m_pBeatPos[k]) ? 1 : 0;
}
