// Time-domain and Poincare measures, and the RR and heart-rate histograms.
#include <cmath>

#include "vireon/hrv/HrvEngine.h"

namespace vireon {

namespace {
// A square root of a quantity that rounding may push just below zero, or that
// cannot be formed at all: such a value is reported as 0.
float SafeSqrt(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }
}  // namespace

void CHrvEngine::TimeDomain(std::span<const float> rr, std::span<const float> types, bool detrended) {
    using namespace hrv_index;
    const size_t n = rr.size() < types.size() ? rr.size() : types.size();

    // 1. Count, sums and extremes of the normal intervals.
    int m = 0;
    float sum = 0.0f;
    float sumHr = 0.0f;
    float longest = 0.0f;
    float shortest = 5000.0f;
    for (size_t i = 0; i < n; ++i) {
        if (types[i] == 0.0f) continue;
        ++m;
        sum += rr[i];
        // The heart-rate values are stored for the series as recorded only; the
        // detrended series lies around 0 ms and has no heart rate.
        if (!detrended) sumHr += 60000.0f / rr[i];
        if (rr[i] > longest) longest = rr[i];
        if (rr[i] < shortest) shortest = rr[i];
    }
    // 2. Too few normal intervals: the values of this pass stay as they are.
    if (m < 10) return;

    // 3., 4. Means and sample standard deviations; each sum of squares is a
    // single-precision sum.
    const float fm = static_cast<float>(m);
    const float mean = sum / fm;
    const float meanHr = detrended ? 0.0f : sumHr / fm;
    float ss = 0.0f;
    float ssHr = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (types[i] == 0.0f) continue;
        const float dev = rr[i] - mean;
        ss += dev * dev;
        if (!detrended) {
            const float devHr = 60000.0f / rr[i] - meanHr;
            ssHr += devHr * devHr;
        }
    }
    const float sdnn = std::sqrt(ss / (fm - 1.0f));
    const float sdHr = detrended ? 0.0f : std::sqrt(ssHr / (fm - 1.0f));

    // 5. Successive differences of pairs of normal intervals.
    int k = 0;
    int nn50 = 0;
    float sumD = 0.0f;
    float sumD2 = 0.0f;
    for (size_t i = 1; i < n; ++i) {
        if (types[i - 1] == 0.0f || types[i] == 0.0f) continue;
        const float d = rr[i] - rr[i - 1];
        ++k;
        if (d > 50.0f || d < -50.0f) ++nn50;
        sumD += d;
        sumD2 += d * d;
    }
    const float fk = static_cast<float>(k);
    const float pnn50 = k > 0 ? static_cast<float>(nn50) * 100.0f / fk : 0.0f;

    // 6.-8. RMSSD, SDSD and the Poincare values divide by k - 1: with fewer than
    // two pairs they cannot be formed and are 0.
    float rmssd = 0.0f, sdsd = 0.0f, sd1 = 0.0f, sd2 = 0.0f, ratio = 0.0f;
    if (k >= 2) {
        rmssd = std::sqrt(sumD2 / (fk - 1.0f));
        const float meanD = sumD / fk;
        float ssD = 0.0f;
        for (size_t i = 1; i < n; ++i) {
            if (types[i - 1] == 0.0f || types[i] == 0.0f) continue;
            const float dev = (rr[i] - rr[i - 1]) - meanD;
            ssD += dev * dev;
        }
        sdsd = std::sqrt(ssD / (fk - 1.0f));
        sd1 = SafeSqrt(sdsd * sdsd * 0.5f);
        sd2 = SafeSqrt(2.0f * sdnn * sdnn - sd1 * sd1);
        ratio = sd2 > 0.0f ? sd1 / sd2 : 0.0f;
    }

    // 9. Store.
    float* v = result_.value;
    if (!detrended) {
        v[Mean] = mean;
        v[SDNN] = sdnn;
        v[RMSSD] = rmssd;
        v[NN50] = static_cast<float>(nn50);
        v[pNN50] = pnn50;
        v[SD1] = sd1;
        v[SD2] = sd2;
        v[SD1SD2] = ratio;
        v[SDSD] = sdsd;
        v[LongestNN] = longest;
        v[ShortestNN] = shortest;
        v[MeanCopy] = mean;
        v[SDNNCopy] = sdnn;
        v[HighestHR] = 60000.0f / shortest;
        v[LowestHR] = 60000.0f / longest;
        v[MeanHR] = meanHr;
        v[SDHR] = sdHr;
    } else {
        v[SDNNDetrend] = sdnn;
        v[RMSSDDetrend] = rmssd;
        v[NN50Detrend] = static_cast<float>(nn50);
        v[pNN50Detrend] = pnn50;
        v[SD1Detrend] = sd1;
        v[SD2Detrend] = sd2;
        v[SD1SD2Detrend] = ratio;
        v[SDSDDetrend] = sdsd;
    }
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
        if (types[i] == 0 || interval <= 0) continue;
        const int32_t hr = 60000 / interval;  // integer division: 1499 ms gives 40 bpm
        if (hr > 40 && hr < 300) {
            ++hrHistogram[hr];
            ++rrHistogram[interval];  // hr > 40 keeps interval below 1500 ms
        }
    }
}

}  // namespace vireon
