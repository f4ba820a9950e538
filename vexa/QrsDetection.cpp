// QRS detection: slope-energy feature against a per-minute threshold, beat
// placed at the largest value of the baseline-free detail signal.
#include <algorithm>

#include "vexa/Kernels.h"
#include "vexa/SignalRoutines.h"
#include "vexa/VexaI.h"
#include "vexa/WorkBuffer.h"

namespace {

constexpr int kBlock = 15000;  // 60 s at 250 per second
constexpr float kFirstThreshold = 300.0f;
constexpr int kMinRun = 8;  // runs must be longer than this

// Threshold estimation groups candidates by the shape of a 100-sample window,
// 50 samples before the candidate and 50 from it on.
constexpr int kShapeWindow = 100;
constexpr int kShapeLead = 50;
constexpr int kMaxTemplates = 50;
constexpr int kNoGroup = -1;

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

// Sets the first `head` and the last `tail` entries of a[0..n-1] to zero.
void ZeroEnds(float* a, int n, int head, int tail) {
    if (head + tail >= n) {
        std::fill_n(a, n, 0.0f);
        return;
    }
    std::fill_n(a, head, 0.0f);
    std::fill_n(a + n - tail, tail, 0.0f);
}

// Sets the entries of a[0..n-1] that a morphology with an element of 2w+1
// samples leaves as they are (all but w..n-w-2) to zero.
void ZeroMorphologyEnds(float* a, int n, int w) {
    const int lo = w;
    const int hi = n - w - 2;
    if (hi < lo) {
        std::fill_n(a, n, 0.0f);
        return;
    }
    std::fill_n(a, lo, 0.0f);
    std::fill_n(a + hi + 1, n - 1 - hi, 0.0f);
}

// Smoothed signal: mean of the 5-sample opening and closing of x. The opening
// and closing go to the two scratch arrays; their ends read as zero. False when
// the morphology cannot allocate its work array.
bool SmoothedSignal(const float* x, int total, float* smooth, float* opened, float* closed,
                    vexa::Workspace* workspace) {
    ZeroMorphologyEnds(opened, total, 2);
    ZeroMorphologyEnds(closed, total, 2);
    if (!vexa::MorphOpen(x, opened, total, 2, workspace) || !vexa::MorphClose(x, closed, total, 2, workspace))
        return false;
    for (int i = 0; i < total; ++i) smooth[i] = (opened[i] + closed[i]) / 2.0f;
    return true;
}

// Detail signal: x less its baseline, the 11-sample closing of its opening. It
// keeps the waves narrower than the element, above all the QRS complex. The
// ends of the scratch arrays are cleared first because the morphology leaves
// them as they are, and the closing and the subtraction read them.
bool DetailSignal(const float* x, int total, float* detail, float* opened, float* baseline,
                  vexa::Workspace* workspace) {
    ZeroMorphologyEnds(opened, total, 5);
    ZeroMorphologyEnds(baseline, total, 5);
    if (!vexa::MorphOpen(x, opened, total, 5, workspace) ||
        !vexa::MorphClose(opened, baseline, total, 5, workspace))
        return false;
    for (int i = 5; i <= total - 6; ++i) detail[i] = x[i] - baseline[i];
    return true;
}

// Slope energy: the squared five-point slope of the smoothed signal, over 36.
void SlopeEnergy(const float* smooth, int total, float* energy) {
    for (int i = 2; i <= total - 3; ++i) {
        const float d = (smooth[i + 2] - smooth[i - 2]) + 4.0f * (smooth[i + 1] - smooth[i - 1]);
        energy[i] = d * d * 0.027777778f;
    }
}

// Feature: the rise of the mean slope energy over the last 40 samples (160 ms),
// never negative. Entries before 43 stay 0.
void RiseFeature(const float* meanEnergy, int total, float* feature) {
    for (int i = 43; i <= total - 3; ++i) {
        const float a = meanEnergy[i] - meanEnergy[i - 40];
        feature[i] = a >= 0.0f ? a : 0.0f;
    }
}

// The final scan. Every run of the feature above the current threshold that
// lasts more than 8 samples gives a beat at the detail peak near the run's
// start, moved one step toward the larger neighbour in x. A run of 8 or fewer
// is not cleared, so short runs add up until a longer one ends. The threshold
// of the next block takes over at the first completed run after the block's
// start. Returns the number of beats written to `beats`.
int ScanBeats(const float* x, const float* detail, const float* feature, int total, const float* thresholds,
              int blocks, int* beats, int capacity) {
    int beatCount = 0;
    int lastStored = 0;
    int run = 0;
    float theta = blocks > 0 ? thresholds[0] : kFirstThreshold;
    int nextBlock = 1;
    long blockEnd = kBlock;
    for (int j = 50; j <= total - 11; ++j) {
        if (feature[j] > theta) {
            ++run;
            continue;
        }
        if (run <= kMinRun) continue;
        int g = PeakInRun(detail, j - run - 10, j - run / 4);
        if (g > 50) {
            if (x[g + 1] > x[g])
                g = g + 1;
            else if (x[g - 1] > x[g])
                g = g - 1;
            if (beatCount < capacity && (beatCount == 0 || g != lastStored)) {
                beats[beatCount++] = g;
                lastStored = g;
            }
        }
        if (j > blockEnd && nextBlock < blocks) {
            theta = thresholds[nextBlock++];
            blockEnd += kBlock;
        }
        run = 0;
    }
    return beatCount;
}

// Candidate beats of one block with a fixed threshold, found like the beats of
// the final scan. Each candidate also keeps the highest feature value of its
// run, and only positions more than 100 samples inside the block count.
// Returns the number of candidates written to `positions` and `peaks`.
int FindCandidates(const float* signal, const float* feature, int count, float threshold, int* positions,
                   float* peaks, int capacity) {
    int run = 0;
    float peak = 0.0f;
    int candidates = 0;
    int last = 0;
    for (int j = 50; j <= count - 11; ++j) {
        if (feature[j] > threshold) {
            if (feature[j] > peak) peak = feature[j];
            ++run;
            continue;
        }
        if (run <= kMinRun) continue;
        const int g = PeakInRun(signal, j - run - 10, j - run / 4);
        if (g > 100 && g < count - 100 && candidates < capacity && (candidates == 0 || g != last)) {
            positions[candidates] = g;
            peaks[candidates] = peak;
            ++candidates;
            last = g;
        }
        run = 0;
        peak = 0.0f;
    }
    return candidates;
}

// The first template with the most members; template 0 when every count is 0.
int DominantTemplate(const int* members, int templateCount) {
    int dominant = 0;
    int most = 0;
    for (int t = 0; t < templateCount; ++t) {
        if (members[t] > most) {
            most = members[t];
            dominant = t;
        }
    }
    return dominant;
}

// Labels each candidate with a shape template: the first template whose
// correlation with the candidate's window reaches 0.5, or else the best one
// when it reaches 0.25; a worse match starts a new template while fewer than
// 50 exist, and otherwise belongs to no group. A matched template moves toward
// the window by the mean of its members. Template 0 starts with 0 members, so
// the first candidate to join it replaces it. Returns the dominant template.
int GroupCandidatesByShape(const float* signal, const int* positions, int candidates, int* labels) {
    float templates[kMaxTemplates][kShapeWindow] = {};
    int members[kMaxTemplates] = {};
    int templateCount = 1;
    std::copy_n(signal + positions[0] - kShapeLead, kShapeWindow, templates[0]);
    labels[0] = 0;
    for (int c = 1; c < candidates; ++c) {
        const float* window = signal + positions[c] - kShapeLead;
        float best = -1.0f;
        int bestT = 0;
        for (int t = 0; t < templateCount && best < 0.5f; ++t) {
            const float r = vexa::CorrelationCoefficient(window, templates[t], kShapeWindow);
            if (r > best) {
                best = r;
                bestT = t;
            }
        }
        if (best >= 0.25f) {
            const int n = ++members[bestT];
            for (int k = 0; k < kShapeWindow; ++k)
                templates[bestT][k] += (window[k] - templates[bestT][k]) / n;
            labels[c] = bestT;
        } else if (templateCount < kMaxTemplates) {
            std::copy_n(window, kShapeWindow, templates[templateCount]);
            members[templateCount] = 1;
            labels[c] = templateCount++;
        } else {
            labels[c] = kNoGroup;
        }
    }
    return DominantTemplate(members, templateCount);
}

// A third of the mean feature peak of the candidates in `group`; 0 when the
// group has none.
float ThirdOfMeanPeak(const float* peaks, const int* labels, int candidates, int group) {
    double sum = 0.0;
    int n = 0;
    for (int c = 0; c < candidates; ++c) {
        if (labels[c] == group) {
            sum += peaks[c];
            ++n;
        }
    }
    if (n == 0) return 0.0f;
    return 0.33f * static_cast<float>(sum / n);
}

}  // namespace

void CVexaI::DetectQRS(float* x) {
    const int total = 2 * m_nSamples;
    m_nBeatCount = 0;
    if (total <= 0) return;
    const size_t size = static_cast<size_t>(total);
    // Every array is written before it is read; the entries a stage leaves
    // unwritten are cleared where they are read as zero.
    vexa::WorkBuffer<float> smooth(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> detail(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> feature(m_pWorkspace, size, vexa::kUnfilled);
    // Three scratch arrays for intermediate results. Each takes a new meaning
    // once its earlier content is used up, to keep the memory at six arrays:
    //   scratch1: 5-sample opening, then 11-sample opening, then mean slope energy;
    //   scratch2: 5-sample closing, then baseline, then the threshold table;
    //   scratch3: slope energy.
    vexa::WorkBuffer<float> scratch1(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> scratch2(m_pWorkspace, size, vexa::kUnfilled);
    vexa::WorkBuffer<float> scratch3(m_pWorkspace, size, vexa::kUnfilled);
    if (!smooth || !detail || !feature || !scratch1 || !scratch2 || !scratch3) {
        m_bWorkFailed = true;
        return;
    }

    float* opening = scratch1.get();
    float* closing = scratch2.get();
    float* baseline = scratch2.get();  // written after the smoothing has used the closing
    if (!SmoothedSignal(x, total, smooth.get(), opening, closing, m_pWorkspace) ||
        !DetailSignal(x, total, detail.get(), opening, baseline, m_pWorkspace)) {
        m_bWorkFailed = true;
        return;
    }

    // The detail, slope energy and feature are written away from the ends only.
    ZeroEnds(detail.get(), total, 5, 5);
    float* energy = scratch3.get();
    ZeroEnds(energy, total, 2, 2);
    SlopeEnergy(smooth.get(), total, energy);
    float* meanEnergy = scratch1.get();  // the openings are used up
    ZeroEnds(meanEnergy, total, 2, 2);
    // Running mean of the last 30 slope-energy values (fewer at the start), each
    // window summed in double in the order s[i], s[i-1], ... and rounded to float.
    vexa::RunningMeanKernel(energy, meanEnergy, 2, total - 3);
    ZeroEnds(feature.get(), total, 43, 2);
    RiseFeature(meanEnergy, total, feature.get());

    // A threshold per 60-second block; a block without candidates keeps the
    // threshold of the candidate search.
    const int blocks = total / kBlock;
    float* thresholds = scratch2.get();  // the baseline is used up; blocks <= total / 15000 fit
    for (int k = 0; k < blocks; ++k) {
        const float t = EstimateThreshold(detail.get() + kBlock * k, feature.get() + kBlock * k, kBlock,
                                          static_cast<int>(kFirstThreshold));
        if (m_bWorkFailed) return;
        thresholds[k] = t == 0.0f ? kFirstThreshold : t;
    }

    m_nBeatCount =
        ScanBeats(x, detail.get(), feature.get(), total, thresholds, blocks, m_pBeatPos, m_nCapacity);
}

float CVexaI::EstimateThreshold(float* signal, float* feature, int count, int threshold) {
    vexa::WorkBuffer<float> peaks(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    vexa::WorkBuffer<int> labels(m_pWorkspace, static_cast<size_t>(m_nCapacity));
    if (!peaks || !labels) {
        m_bWorkFailed = true;
        return 0.0f;
    }

    // Candidate positions go to m_pBeatPos as scratch; the final scan of
    // DetectQRS writes the beat list over them.
    const int candidates = FindCandidates(signal, feature, count, static_cast<float>(threshold), m_pBeatPos,
                                          peaks.get(), m_nCapacity);
    if (candidates == 0) return 0.0f;
    const int dominant = GroupCandidatesByShape(signal, m_pBeatPos, candidates, labels.get());
    return ThirdOfMeanPeak(peaks.get(), labels.get(), candidates, dominant);
}
