// The analysis run: time domain and spectra of the RR series as recorded, then
// detrending, then time domain and spectra of the detrended series.
#include "vireon/hrv/HrvEngine.h"

#include <span>
#include <utility>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {

namespace {
Reporter& SilentReporter() {
    static NullReporter reporter;
    return reporter;
}

// Working series of a pass over the analysed intervals: rr in ms, types as
// floats, and the time axis of n+1 points starting at the first beat.
struct WorkingSeries {
    std::vector<float> rr, types, t;
};

void BuildSeries(const RecordEntry& entry, std::span<const int32_t> analysed, WorkingSeries& s) {
    const size_t n = analysed.size();
    s.rr.resize(n);
    s.types.resize(n);
    s.t.resize(n + 1);
    s.t[0] = static_cast<float>(entry.firstBeat);
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = analysed[k];
        s.rr[k] = 4.0f * static_cast<float>(entry.pIntervals[i]);
        s.types[k] = static_cast<float>(entry.pIntervalTypes[i]);
        s.t[k + 1] = s.t[k] + s.rr[k];
    }
}

// Indexes of the intervals the analysis uses: an interval of 0 samples or less
// (an edited or imported record) has no heart rate and no place on the time
// axis, so it is left out of every stage.
std::vector<int32_t> AnalysedIntervals(const RecordEntry& entry) {
    std::vector<int32_t> analysed;
    analysed.reserve(static_cast<size_t>(entry.intervalCount));
    for (int32_t i = 0; i < entry.intervalCount; ++i)
        if (entry.pIntervals[i] > 0) analysed.push_back(i);
    return analysed;
}
}  // namespace

CHrvEngine::CHrvEngine() : reporter_(&SilentReporter()) {}
CHrvEngine::CHrvEngine(Reporter& reporter) : reporter_(&reporter) {}
CHrvEngine::~CHrvEngine() = default;

void CHrvEngine::ResetResults(RecordEntry& entry) {
    for (int i = 0; i <= hrv_index::SDHR; ++i) entry.hrv.value[i] = 0.0f;
    entry.hrv.value[hrv_index::SpectrumMaximum] = 1.0f;
    entry.hrv.N = 0;
}

void CHrvEngine::HRV(RecordEntry& entry, bool redetrend) {
    // 1. Settings, reset results; the engine's own results and arrays start empty.
    config_ = entry.config;
    ResetResults(entry);
    result_ = HrvResult{};
    trend_.clear();
    for (auto& s : spectra_) s.clear();

    // 2. Too few intervals: nothing is analysed.
    if (entry.intervalCount < 50 || entry.pIntervals == nullptr || entry.pIntervalTypes == nullptr) return;
    const std::vector<int32_t> analysed = AnalysedIntervals(entry);
    const int n = static_cast<int>(analysed.size());
    if (n < 50) return;

    // 3.-5. The series as recorded.
    WorkingSeries s;
    BuildSeries(entry, analysed, s);
    // The knots of the resampling are the starts of the n intervals.
    auto knots = [&s, n] { return std::span<const float>(s.t.data(), static_cast<size_t>(n)); };
    TimeDomain(s.rr, s.types, false);
    Frequency(knots(), s.rr, s.types, false);

    // 6., 7. Rebuild and detrend. The stored trend is used only when it covers
    // every interval; a shorter one (a record stored without results keeps an
    // empty trend) is fitted again.
    BuildSeries(entry, analysed, s);
    const bool storedTrend = entry.pTrend != nullptr && entry.trendCount >= entry.intervalCount;
    if (redetrend || !storedTrend) {
        switch (config_.Method) {
            case 0: PolynomialDetrend(s.rr, 1); break;
            case 1: PolynomialDetrend(s.rr, 2); break;
            case 2: SmoothnessPriorsDetrend(s.rr, static_cast<float>(config_.Lamda)); break;
            default:
                // An unknown method leaves the series as it is, with a zero trend.
                trend_.assign(static_cast<size_t>(n), 0);
                break;
        }
        SpreadTrend(analysed, entry.intervalCount);
    } else {
        trend_.assign(entry.pTrend, entry.pTrend + entry.intervalCount);
        for (int k = 0; k < n; ++k) s.rr[k] -= static_cast<float>(trend_[analysed[k]]);
    }

    // 8., 9. The detrended series.
    TimeDomain(s.rr, s.types, true);
    Frequency(knots(), s.rr, s.types, true);

    // 10., 11.
    result_.value[hrv_index::SpectrumMaximum] = SpectrumMaximum();
    entry.hrv = result_;
}

void CHrvEngine::SpreadTrend(std::span<const int32_t> analysed, int32_t intervalCount) {
    // One trend value per interval of the record; an interval left out of the
    // analysis has none and holds 0.
    if (analysed.size() == static_cast<size_t>(intervalCount)) return;
    std::vector<int32_t> full(static_cast<size_t>(intervalCount), 0);
    for (size_t k = 0; k < analysed.size() && k < trend_.size(); ++k) full[analysed[k]] = trend_[k];
    trend_ = std::move(full);
}

size_t CHrvEngine::MemoryBytes() const {
    size_t bytes = sizeof(*this) + trend_.capacity() * sizeof(int32_t) + angles_.MemoryBytes();
    for (const auto& s : spectra_) bytes += s.capacity() * sizeof(float);
    return bytes;
}

}  // namespace vireon
