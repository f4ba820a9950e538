#pragma once
// CHrvEngine: the heart-rate-variability analysis of one recording. An engine is
// created for one run of HRV(), read by its caller (the result values, the trend
// and the first N/2 values of each spectrum) and destroyed.
//
// Every measure is computed twice: on the RR series as recorded and on the series
// after its trend has been removed. Arithmetic is single precision except the
// smoothness-priors solve, which needs double precision to be exact.
//
// Intervals of 0 samples or less are left out of every stage: the results are
// those of the series without them, and their places in the trend hold 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"

namespace vireon {

struct RecordEntry;
class Reporter;

// Bins of the two histograms of the time-domain page and the printed report.
inline constexpr int kRRHistogramBins = 1600;  // 1 ms each
inline constexpr int kHRHistogramBins = 300;   // 1 bpm each

// Longest resampled series (one point per second, about 2 hours 46 minutes); a
// longer recording is analysed over its first kMaxResampledPoints seconds.
inline constexpr int kMaxResampledPoints = 10000;

// Order of the four spectra, as in the spectrum file.
enum SpectrumIndex : int { kFftRaw = 0, kArRaw = 1, kFftDetrended = 2, kArDetrended = 3 };

// What one analysis run reads. The spans are not owned: they must stay valid for
// the call only.
struct HrvInput {
    std::span<const int32_t> intervals;  // RR intervals in samples (250 per second)
    std::span<const int32_t> types;      // kBeatNormal or kBeatNonNormal, one per interval
    int32_t firstBeat = 0;               // sample index of the first beat
    // A trend to use instead of fitting one (ms, one value per interval). A trend
    // shorter than the intervals, or none, means a new trend is fitted.
    std::span<const int32_t> storedTrend;
    AnalysisConfig config;
};

class CHrvEngine {
public:
    // The "Singular matrix" message of the smoothness-priors fit goes to `reporter`;
    // the default engine discards it.
    CHrvEngine();
    explicit CHrvEngine(Reporter& reporter);
    virtual ~CHrvEngine();
    CHrvEngine(const CHrvEngine&) = delete;
    CHrvEngine& operator=(const CHrvEngine&) = delete;

    // The analysis run: writes the 60 values into `result`. When there are too few
    // intervals to analyse, `result` is only reset (see ResetResults). Only the
    // first min(intervals, types) intervals are read.
    void HRV(const HrvInput& input, HrvResult& result);

    // The same for a record: reads the entry's config, intervals, types, firstBeat
    // and, when redetrend is false, its stored trend (trendCount values); writes
    // entry.hrv.
    void HRV(RecordEntry& entry, bool redetrend);

    // Values 0..53 to 0, 58 to 1.0, N to 0; values 54..57 untouched.
    static void ResetResults(HrvResult& result);

    // Time-domain and Poincare measures of one pass into Result().
    void TimeDomain(std::span<const float> rr, std::span<const float> types, bool detrended);

    // Histograms of whole-millisecond intervals: rr in 1 ms bins, heart rate in 1 bpm bins.
    static void RRHistograms(std::span<const int32_t> intervalsMs, std::span<const int32_t> types,
                             std::span<int32_t, kRRHistogramBins> rrHistogram,
                             std::span<int32_t, kHRHistogramBins> hrHistogram);

    // Detrending: fill Trend() and subtract it from z.
    void PolynomialDetrend(std::span<float> z, int order);
    void SmoothnessPriorsDetrend(std::span<float> z, float lambda);

    // Natural-spline resampling at one point per second, leaving out the
    // neighbourhood of every non-normal interval; returns N (y is resized to it),
    // at most kMaxResampledPoints. Knots that do not advance in time are left out
    // of the spline.
    static int ResampleRR(std::span<const float> t, std::span<const float> rr, std::span<const float> types,
                          std::vector<float>& y);

    // Resampling and spectral analysis of one pass.
    void Frequency(std::span<const float> t, std::span<const float> rr, std::span<const float> types,
                   bool detrended);
    void SpectrumAnalysis(std::span<float> y, bool detrended);

    // Direct transform power of x (P.size() values): the angle (k*j)*6.28314/N in
    // single precision, N = P.size(); x may be shorter than N (zero padded).
    void PowerSpectrum(std::span<const float> x, std::span<float> P);

    // Burg prediction-error filter of order p = a.size() - 1; a[0] = 1.
    static void BurgAR(std::span<const float> y, std::span<float> a);

    // Largest value of the four spectra over bins 1..N/2-1; 0 when N/2 < 2.
    float SpectrumMaximum() const;

    const HrvResult& Result() const { return result_; }
    const AnalysisConfig& Config() const { return config_; }
    const std::vector<int32_t>& Trend() const { return trend_; }
    const std::vector<float>& Spectrum(SpectrumIndex which) const { return spectra_[which]; }

    // Bytes held by the engine's arrays and work tables, the thread's table of
    // transform angles included (for the memory budget).
    size_t MemoryBytes() const;

private:
    // Least-squares polynomial fit by orthogonal polynomials, up to order 4.
    struct PolynomialWorkspace {
        int order = 0;
        int count = 0;
        float norm[5] = {};   // squared norms of P0..P4
        float alpha[5] = {};  // recurrence coefficients
        float beta[5] = {};
        float projection[5] = {};  // a_k
        float power[5] = {};       // c_j of the fitted polynomial
        float basis[5][5] = {};    // basis[k][j]: coefficient of x^j in P_k
    };

    // The steps of PolynomialDetrend: the orthogonal polynomials P0..P`order` over
    // the indexes 0..n-1, then the fit's coefficients in the power basis.
    void BuildOrthogonalBasis(int n, int order);
    void FitPowerCoefficients(std::span<const float> z, int order);

    // Fits the trend of the configured method into Trend() and subtracts it from rr.
    void FitTrend(std::span<float> rr);

    // Places the trend of the analysed intervals at their indexes among all
    // intervalCount intervals.
    void SpreadTrend(std::span<const int32_t> analysed, size_t intervalCount);

    Reporter* reporter_;
    PolynomialWorkspace poly_;
    HrvResult result_{};
    AnalysisConfig config_{};
    std::vector<int32_t> trend_;
    std::array<std::vector<float>, 4> spectra_;
};

}  // namespace vireon
