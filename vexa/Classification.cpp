// Beat classification by QRS shape, removal of spurious detections next to
// dominant beats, and rhythm classification of the RR intervals.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

namespace {

// Beat windows: 150 samples, 50 before the R peak and 100 from it on.
constexpr int kWindow = 150;
constexpr int kWindowLead = 50;
constexpr int kMaxTemplates = 50;
constexpr int kNoGroup = -1;
// Shifts tried when matching a beat, nearest first.
constexpr int kShifts[] = {0, -1, 1, -2, 2, -3, 3};

constexpr int kMaxClusters = 50;
constexpr float kSteadyChange = 19.0f;  // |X - Y| of a steady rhythm, samples (76 ms)

// The 150 samples x[p+d-50 .. p+d+99], each index clamped into the signal.
void BeatWindow(const float* x, int total, int p, int d, float* out) {
    const int start = p + d - kWindowLead;
    for (int k = 0; k < kWindow; ++k) {
        const int i = std::clamp(start + k, 0, total - 1);
        out[k] = x[i];
    }
}

// ---- Shape grouping ----

// Shape templates, each with its wavelet transform kept beside it (the
// template changes only in MoveTemplate, which renews the transform) and a
// member count.
struct ShapeTemplates {
    float shape[kMaxTemplates][kWindow] = {};
    float transformed[kMaxTemplates][kWindow] = {};
    float members[kMaxTemplates] = {};
    int count = 0;
};

// Best template for a beat: correlation, template and shift.
struct ShapeMatch {
    float correlation = -1.0f;
    int t = 0;
    int d = 0;
};

// A new template from the unshifted window of the beat at p; returns its index.
int AddTemplate(ShapeTemplates& store, const float* x, int total, int p, float members) {
    const int t = store.count++;
    BeatWindow(x, total, p, 0, store.shape[t]);
    vexa::WaveletTransform(store.shape[t], store.transformed[t]);
    store.members[t] = members;
    return t;
}

// Tries the shifts in order and, per shift, the templates in order, both until
// a correlation of 0.5 is reached; keeps the best correlation of the
// transformed window with a transformed template.
ShapeMatch BestMatch(const ShapeTemplates& store, const float* x, int total, int p) {
    ShapeMatch best;
    float window[kWindow];
    float shape[kWindow];
    for (const int d : kShifts) {
        if (best.correlation >= 0.5f) break;
        BeatWindow(x, total, p, d, window);
        vexa::WaveletTransform(window, shape);
        for (int t = 0; t < store.count && best.correlation < 0.5f; ++t) {
            const float r = vexa::CorrelationCoefficient(shape, store.transformed[t], kWindow);
            if (r > best.correlation) {
                best.correlation = r;
                best.t = t;
                best.d = d;
            }
        }
    }
    return best;
}

// Moves template t toward the window of the beat at p shifted by d, by the
// mean of its members.
void MoveTemplate(ShapeTemplates& store, int t, const float* x, int total, int p, int d) {
    const float n = store.members[t] += 1.0f;
    float window[kWindow];
    BeatWindow(x, total, p, d, window);
    float* tpl = store.shape[t];
    for (int k = 0; k < kWindow; ++k) tpl[k] += (window[k] - tpl[k]) / n;
    vexa::WaveletTransform(tpl, store.transformed[t]);
}

// The first template with the most members; template 0 when every count is 0.
int DominantTemplate(const float* members, int templateCount) {
    int dominant = 0;
    float most = 0.0f;
    for (int t = 0; t < templateCount; ++t) {
        if (members[t] > most) {
            most = members[t];
            dominant = t;
        }
    }
    return dominant;
}

// Labels beats start..count-1 with a shape template; beats before `start`
// belong to no group. The beat at `start` makes template 0, which keeps 0
// members so the first beat to join it replaces it. A later beat joins its
// best template when the correlation is 0.16 or more, else starts a new one
// while fewer than 50 exist, and else belongs to no group. Returns the
// dominant template.
int GroupBeatsByShape(const float* x, int total, const int* positions, int start, int count, int* labels) {
    ShapeTemplates store;
    for (int b = 0; b < start && b < count; ++b) labels[b] = kNoGroup;
    if (start < count) labels[start] = AddTemplate(store, x, total, positions[start], 0.0f);
    for (int b = start + 1; b < count; ++b) {
        const int p = positions[b];
        const ShapeMatch match = BestMatch(store, x, total, p);
        if (match.correlation < 0.16f) {
            labels[b] = store.count < kMaxTemplates ? AddTemplate(store, x, total, p, 1.0f) : kNoGroup;
        } else {
            MoveTemplate(store, match.t, x, total, p, match.d);
            labels[b] = match.t;
        }
    }
    return DominantTemplate(store.members, store.count);
}

// A non-dominant beat closer than 500 ms to a dominant one is spurious: flags
// those beats, then drops them from positions and labels together. Returns the
// number of beats kept.
int DropSpuriousNeighbours(int* positions, int* labels, int count, int dominant, unsigned char* flagged) {
    for (int b = 1; b <= count - 2; ++b) {
        if (labels[b] != dominant) continue;
        if (labels[b - 1] != dominant && positions[b] - positions[b - 1] < 125) flagged[b - 1] = 1;
        if (labels[b + 1] != dominant && positions[b + 1] - positions[b] < 125) flagged[b + 1] = 1;
    }
    int kept = 0;
    for (int b = 0; b < count; ++b) {
        if (flagged[b]) continue;
        positions[kept] = positions[b];
        labels[kept] = labels[b];
        ++kept;
    }
    return kept;
}

// ---- Rhythm classification ----

// Clusters of the return map (each RR interval against the next): centre
// (cx, cy) and member count.
struct ReturnMapClusters {
    float cx[kMaxClusters] = {};
    float cy[kMaxClusters] = {};
    float members[kMaxClusters] = {};
    int count = 0;
};

// Positions of the beats labelled `dominant`, in list order; returns how many.
int DominantPositions(const int* positions, const int* labels, int count, int dominant, int* dominantPos) {
    int m = 0;
    for (int b = 0; b < count; ++b)
        if (labels[b] == dominant) dominantPos[m++] = positions[b];
    return m;
}

// Clusters the pairs (rr[i], rr[i+1]), i = 0..m-3, and labels each pair. A
// pair farther than 20 from every centre starts a new cluster while fewer than
// 50 exist; a new cluster has no members, so the first pair to join it
// replaces its centre. Otherwise the pair joins the nearest cluster (the later
// one on equal distances) and moves its centre by the mean of its members.
// Cluster 0 starts from pair 0 (intervals past the list count as 0).
void ClusterReturnMap(const int* rr, int m, int* pairLabel, ReturnMapClusters& clusters) {
    clusters.count = 1;
    clusters.cx[0] = static_cast<float>(rr[0]);
    clusters.cy[0] = static_cast<float>(rr[1]);
    clusters.members[0] = 1.0f;
    pairLabel[0] = 0;
    for (int i = 1; i <= m - 3; ++i) {
        const float px = static_cast<float>(rr[i]);
        const float py = static_cast<float>(rr[i + 1]);
        int nearest = 0;
        float nearestDist = 0.0f;
        for (int c = 0; c < clusters.count; ++c) {
            const float dx = px - clusters.cx[c];
            const float dy = py - clusters.cy[c];
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (c == 0 || dist <= nearestDist) {
                nearestDist = dist;
                nearest = c;
            }
        }
        if (nearestDist > 20.0f && clusters.count < kMaxClusters) {
            const int c = clusters.count++;
            clusters.cx[c] = px;
            clusters.cy[c] = py;
            clusters.members[c] = 0.0f;
            pairLabel[i] = c;
        } else {
            const float n = clusters.members[nearest] += 1.0f;
            clusters.cx[nearest] += (px - clusters.cx[nearest]) / n;
            clusters.cy[nearest] += (py - clusters.cy[nearest]) / n;
            pairLabel[i] = nearest;
        }
    }
}

// Normal cluster: the largest, unless a cluster within the rhythm bounds
// (steady intervals of 200 to 1500 ms) has members; then the largest of those.
int NormalCluster(const ReturnMapClusters& clusters) {
    int normal = 0;
    for (int c = 1; c < clusters.count; ++c)
        if (clusters.members[c] > clusters.members[normal]) normal = c;
    float inBoundsMost = 0.0f;
    for (int c = 0; c < clusters.count; ++c) {
        const bool steady = std::fabs(clusters.cx[c] - clusters.cy[c]) < kSteadyChange;
        const bool plausible = clusters.cx[c] > 50.0f && clusters.cx[c] < 375.0f;
        if (steady && plausible && clusters.members[c] > inBoundsMost) {
            inBoundsMost = clusters.members[c];
            normal = c;
        }
    }
    return normal;
}

// Grows the normal group from the normal cluster: passes over the clusters
// include every steady cluster within 70 of an included one (clusters included
// earlier in the same pass count), until a pass includes nothing new.
void GrowNormalGroup(const ReturnMapClusters& clusters, int normal, bool* included) {
    included[normal] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (int j = 0; j < clusters.count; ++j) {
            if (included[j] || !(std::fabs(clusters.cx[j] - clusters.cy[j]) < kSteadyChange)) continue;
            for (int c = 0; c < clusters.count; ++c) {
                if (!included[c]) continue;
                const float dx = clusters.cx[j] - clusters.cx[c];
                const float dy = clusters.cy[j] - clusters.cy[c];
                if (std::sqrt(dx * dx + dy * dy) <= 70.0f) {
                    included[j] = true;
                    grew = true;
                    break;
                }
            }
        }
    }
}

// Normal intervals are those whose pair belongs to the normal group: marks
// both of their dominant beats normal and writes each non-empty interval as
// (start << 32 | end) to `spans`. The last interval starts no pair and is not
// counted. Returns the number of spans.
int NormalIntervals(const int* dominantPos, int m, const int* pairLabel, const bool* included,
                    unsigned char* normalBeat, int64_t* spans) {
    int spanCount = 0;
    for (int i = 0; i <= m - 3; ++i) {
        if (!included[pairLabel[i]]) continue;
        normalBeat[i] = 1;
        normalBeat[i + 1] = 1;
        if (dominantPos[i] < dominantPos[i + 1])
            spans[spanCount++] =
                (static_cast<int64_t>(dominantPos[i]) << 32) | static_cast<uint32_t>(dominantPos[i + 1]);
    }
    return spanCount;
}

// Marks every beat that lies strictly inside a span: among the spans starting
// before it, the latest end must lie after it. Sorts the spans and uses
// `reach` (spanCount entries) for the running maximum of their ends.
void MarkBeatsInsideSpans(int64_t* spans, int spanCount, int* reach, const int* positions, int count,
                          unsigned char* inside) {
    std::sort(spans, spans + spanCount);
    for (int s = 0; s < spanCount; ++s) {
        const int end = static_cast<int>(spans[s] & 0xffffffff);
        reach[s] = s == 0 ? end : std::max(reach[s - 1], end);
    }
    for (int k = 0; k < count; ++k) {
        const int64_t key = static_cast<int64_t>(positions[k]) << 32;  // spans starting before p
        const int before = static_cast<int>(std::lower_bound(spans, spans + spanCount, key) - spans);
        if (before > 0 && reach[before - 1] > positions[k]) inside[k] = 1;
    }
}

// Drops the marked beats from the list; returns the number kept.
int DropMarked(int* positions, int count, const unsigned char* marked) {
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        if (marked[k]) continue;
        positions[kept++] = positions[k];
    }
    return kept;
}

// Types each beat normal when its position is that of a dominant beat marked
// normal. Sorts those positions into `normalPos` (m entries; it may be
// `dominantPos` itself).
void TypeBeats(const int* dominantPos, const unsigned char* normalBeat, int m, int* normalPos,
               const int* positions, int count, int* types) {
    int normalCount = 0;
    for (int i = 0; i < m; ++i)
        if (normalBeat[i]) normalPos[normalCount++] = dominantPos[i];
    std::sort(normalPos, normalPos + normalCount);
    for (int k = 0; k < count; ++k)
        types[k] = std::binary_search(normalPos, normalPos + normalCount, positions[k])
                       ? vexa::kBeatNormal
                       : vexa::kBeatNonNormal;
}

}  // namespace

void CVexaI::ArrhythmiaAnalysis(float* x) {
    const int total = 2 * m_nSamples;
    if (m_nBeatCount <= 0 || total <= 0) return;
    vexa::WorkBuffer<int> labelStore(m_pWorkspace, static_cast<size_t>(m_nCapacity), vexa::kUnfilled);
    vexa::WorkBuffer<unsigned char> flagStore(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    if (!labelStore || !flagStore) {
        m_bWorkFailed = true;
        return;
    }
    int* labels = labelStore.get();  // shape label per beat

    // A first beat within 50 samples of the start is never compared, and a last
    // beat within 100 samples of the end is dropped.
    const int start = m_pBeatPos[0] <= 50 ? 1 : 0;
    if (m_pBeatPos[m_nBeatCount - 1] + 100 > total) --m_nBeatCount;

    const int dominant = GroupBeatsByShape(x, total, m_pBeatPos, start, m_nBeatCount, labels);
    m_nBeatCount = DropSpuriousNeighbours(m_pBeatPos, labels, m_nBeatCount, dominant, flagStore.get());
    RRIAnalysis(dominant, labels);
}

void CVexaI::RRIAnalysis(int dominant, int* labels) {
    std::fill_n(m_pBeatType, m_nCapacity, vexa::kBeatNonNormal);
    const size_t cap = static_cast<size_t>(m_nCapacity);
    vexa::WorkBuffer<int> posStore(m_pWorkspace, cap, vexa::kUnfilled);
    vexa::WorkBuffer<int> rrStore(m_pWorkspace, cap);
    vexa::WorkBuffer<int> pairStore(m_pWorkspace, cap, vexa::kUnfilled);
    vexa::WorkBuffer<unsigned char> normalStore(m_pWorkspace, cap);
    vexa::WorkBuffer<unsigned char> insideStore(m_pWorkspace, cap);
    vexa::WorkBuffer<int64_t> spanStore(m_pWorkspace, cap, vexa::kUnfilled);
    if (!posStore || !rrStore || !pairStore || !normalStore || !insideStore || !spanStore) {
        m_bWorkFailed = true;
        return;
    }
    // Each array has one meaning, except two reused once their content is used
    // up: posStore holds the dominant positions, then the sorted positions of
    // the normal beats; rrStore holds the RR intervals, then the running
    // maximum of the normal interval ends.
    int* dominantPos = posStore.get();
    int* rr = rrStore.get();  // rr[i] of a missing interval stays 0
    int* pairLabel = pairStore.get();
    unsigned char* normalBeat = normalStore.get();  // dominant beat marked normal
    unsigned char* inside = insideStore.get();      // beat inside a normal interval
    int64_t* spans = spanStore.get();               // normal intervals

    const int m = DominantPositions(m_pBeatPos, labels, m_nBeatCount, dominant, dominantPos);
    for (int i = 0; i + 1 < m; ++i) rr[i] = dominantPos[i + 1] - dominantPos[i];

    ReturnMapClusters clusters;
    ClusterReturnMap(rr, m, pairLabel, clusters);
    bool included[kMaxClusters] = {};  // cluster belongs to the normal group
    GrowNormalGroup(clusters, NormalCluster(clusters), included);

    // Beats of normal intervals are normal; detections inside them are spurious.
    const int spanCount = NormalIntervals(dominantPos, m, pairLabel, included, normalBeat, spans);
    int* reach = rr;  // the intervals are used up
    MarkBeatsInsideSpans(spans, spanCount, reach, m_pBeatPos, m_nBeatCount, inside);
    m_nBeatCount = DropMarked(m_pBeatPos, m_nBeatCount, inside);

    int* normalPos = dominantPos;  // filled in place as the dominant positions are read
    TypeBeats(dominantPos, normalBeat, m, normalPos, m_pBeatPos, m_nBeatCount, m_pBeatType);
}
