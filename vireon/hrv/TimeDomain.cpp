// Time-domain and Poincare measures, and the RR and heart-rate histograms.
#include <cmath>

#include "vireon/common/BeatTypes.h"
#include "vireon/hrv/HrvEngine.h"

namespace vireon {

namespace {
// A square root of a quantity that rounding may push just below zero, or that
// cannot be formed at all: such a value is reported as 0.
float SafeSqrt(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }

// The series carries the interval types as floats.
bool IsNormal(float type) { return type != static_cast<float>(kBeatNonNormal); }

// Count, sums and extremes of the normal intervals. The heart-rate sum is formed
// for the series as recorded only; the detrended series lies around 0 ms and has
// no heart rate.
struct NormalSums {
    int count = 0;
    float sum = 0.0f;
    float sumHr = 0.0f;
    float longest = 0.0f;
    float shortest = 5000.0f;
};

NormalSums SumNormalIntervals(std::span<const float> rr, std::span<const float> types, bool withHr) {
    NormalSums s;
    for (size_t i = 0; i < rr.size(); ++i) {
        if (!IsNormal(types[i])) continue;
        ++s.count;
        s.sum += rr[i];
        if (withHr) s.sumHr += 60000.0f / rr[i];
        if (rr[i] > s.longest) s.longest = rr[i];
        if (rr[i] < s.shortest) s.shortest = rr[i];
    }
    return s;
}

// Means and sample standard deviations of the normal intervals and of their heart
// rates; each sum of squares is a single-precision sum.
struct Spread {
    float mean = 0.0f;
    float meanHr = 0.0f;
    float sdnn = 0.0f;
    float sdHr = 0.0f;
};

Spread SpreadOfNormalIntervals(std::span<const float> rr, std::span<const float> types,
                               const NormalSums& sums, bool withHr) {
    Spread s;
    const float fm = static_cast<float>(sums.count);
    s.mean = sums.sum / fm;
    s.meanHr = withHr ? sums.sumHr / fm : 0.0f;
    float ss = 0.0f;
    float ssHr = 0.0f;
    for (size_t i = 0; i < rr.size(); ++i) {
        if (!IsNormal(types[i])) continue;
        const float dev = rr[i] - s.mean;
        ss += dev * dev;
        if (withHr) {
            const float devHr = 60000.0f / rr[i] - s.meanHr;
            ssHr += devHr * devHr;
        }
    }
    s.sdnn = std::sqrt(ss / (fm - 1.0f));
    s.sdHr = withHr ? std::sqrt(ssHr / (fm - 1.0f)) : 0.0f;
    return s;
}

// Successive differences of pairs of normal intervals: their count, the pairs
// that differ by more than 50 ms, and the sums of the differences and of their
// squares.
struct PairSums {
    int pairs = 0;
    int nn50 = 0;
    float sumD = 0.0f;
    float sumD2 = 0.0f;
};

bool IsNormalPair(std::span<const float> types, size_t i) {
    return IsNormal(types[i - 1]) && IsNormal(types[i]);
}

PairSums SumSuccessiveDifferences(std::span<const float> rr, std::span<const float> types) {
    PairSums s;
    for (size_t i = 1; i < rr.size(); ++i) {
        if (!IsNormalPair(types, i)) continue;
        const float d = rr[i] - rr[i - 1];
        ++s.pairs;
        if (d > 50.0f || d < -50.0f) ++s.nn50;
        s.sumD += d;
        s.sumD2 += d * d;
    }
    return s;
}

// RMSSD, SDSD and the Poincare values. They divide by pairs - 1: with fewer than
// two pairs they cannot be formed and are 0.
struct PairMeasures {
    float rmssd = 0.0f;
    float sdsd = 0.0f;
    float sd1 = 0.0f;
    float sd2 = 0.0f;
    float ratio = 0.0f;
};

PairMeasures MeasurePairs(std::span<const float> rr, std::span<const float> types, const PairSums& sums,
                          float sdnn) {
    PairMeasures m;
    if (sums.pairs < 2) return m;
    const float fk = static_cast<float>(sums.pairs);
    m.rmssd = std::sqrt(sums.sumD2 / (fk - 1.0f));
    const float meanD = sums.sumD / fk;
    float ssD = 0.0f;
    for (size_t i = 1; i < rr.size(); ++i) {
        if (!IsNormalPair(types, i)) continue;
        const float dev = (rr[i] - rr[i - 1]) - meanD;
        ssD += dev * dev;
    }
    m.sdsd = std::sqrt(ssD / (fk - 1.0f));
    m.sd1 = SafeSqrt(m.sdsd * m.sdsd * 0.5f);
    m.sd2 = SafeSqrt(2.0f * sdnn * sdnn - m.sd1 * m.sd1);
    m.ratio = m.sd2 > 0.0f ? m.sd1 / m.sd2 : 0.0f;
    return m;
}

float PercentOfPairs(const PairSums& sums) {
    return sums.pairs > 0 ? static_cast<float>(sums.nn50) * 100.0f / static_cast<float>(sums.pairs) : 0.0f;
}

void StoreRecorded(const NormalSums& n, const Spread& s, const PairSums& p, const PairMeasures& m, float* v) {
    using namespace hrv_index;
    v[Mean] = s.mean;
    v[SDNN] = s.sdnn;
    v[RMSSD] = m.rmssd;
    v[NN50] = static_cast<float>(p.nn50);
    v[pNN50] = PercentOfPairs(p);
    v[SD1] = m.sd1;
    v[SD2] = m.sd2;
    v[SD1SD2] = m.ratio;
    v[SDSD] = m.sdsd;
    v[LongestNN] = n.longest;
    v[ShortestNN] = n.shortest;
    v[MeanCopy] = s.mean;
    v[SDNNCopy] = s.sdnn;
    v[HighestHR] = 60000.0f / n.shortest;
    v[LowestHR] = 60000.0f / n.longest;
    v[MeanHR] = s.meanHr;
    v[SDHR] = s.sdHr;
}

void StoreDetrended(const Spread& s, const PairSums& p, const PairMeasures& m, float* v) {
    using namespace hrv_index;
    v[SDNNDetrend] = s.sdnn;
    v[RMSSDDetrend] = m.rmssd;
    v[NN50Detrend] = static_cast<float>(p.nn50);
    v[pNN50Detrend] = PercentOfPairs(p);
    v[SD1Detrend] = m.sd1;
    v[SD2Detrend] = m.sd2;
    v[SD1SD2Detrend] = m.ratio;
    v[SDSDDetrend] = m.sdsd;
}
}  // namespace

void CHrvEngine::TimeDomain(std::span<const float> rr, std::span<const float> types, bool detrended) {
    const size_t n = rr.size() < types.size() ? rr.size() : types.size();
    rr = rr.first(n);
    types = types.first(n);

    const NormalSums sums = SumNormalIntervals(rr, types, !detrended);
    // Too few normal intervals: the values of this pass stay as they are.
    if (sums.count < 10) return;
    const Spread spread = SpreadOfNormalIntervals(rr, types, sums, !detrended);
    const PairSums pairs = SumSuccessiveDifferences(rr, types);
    const PairMeasures measures = MeasurePairs(rr, types, pairs, spread.sdnn);
    if (!detrended)
        StoreRecorded(sums, spread, pairs, measures, result_.value);
    else
        StoreDetrended(spread, pairs, measures, result_.value);
}

void CHrvEngine::RRHistograms(std::span<const int32_t> intervalsMs, std::span<const int32_t> types,
                              std::span<int32_t, kRRHistogramBins> rrHistogram,
                              std::span<int32_t, kHRHistogramBins> hrHistogram) {
    for (auto& b : rrHistogram) b = 0;
    for (auto& b : hrHistogram) b = 0;
    const size_t n = intervalsMs.size() < types.size() ? intervalsMs.size() : types.size();
    if (n < 10) return;
    for (size_t i = 0; i < n; ++i) {
        const int32_t interval = intervalsMs[i];
        // A zero or negative interval has no heart rate (and would divide by zero).
        if (types[i] == kBeatNonNormal || interval <= 0) continue;
        const int32_t hr = 60000 / interval;  // integer division: 1499 ms gives 40 bpm
        if (hr > 40 && hr < 300) {
            ++hrHistogram[hr];
            ++rrHistogram[interval];  // hr > 40 keeps interval below 1500 ms
        }
    }
}

}  // namespace vireon
