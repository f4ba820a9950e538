// The analysis run: time domain and spectra of the RR series as recorded, then
// detrending, then time domain and spectra of the detrended series.
#include "vireon/hrv/HrvEngine.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/hrv/SpectrumAngles.h"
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

void BuildSeries(const HrvInput& input, std::span<const int32_t> analysed, WorkingSeries& s) {
    const size_t n = analysed.size();
    s.rr.resize(n);
    s.types.resize(n);
    s.t.resize(n + 1);
    s.t[0] = static_cast<float>(input.firstBeat);
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = analysed[k];
        s.rr[k] = 4.0f * static_cast<float>(input.intervals[i]);
        s.types[k] = static_cast<float>(input.types[i]);
        s.t[k + 1] = s.t[k] + s.rr[k];
    }
}

// Indexes of the intervals the analysis uses: an interval of 0 samples or less
// (an edited or imported record) has no heart rate and no place on the time
// axis, so it is left out of every stage.
std::vector<int32_t> AnalysedIntervals(std::span<const int32_t> intervals) {
    std::vector<int32_t> analysed;
    analysed.reserve(intervals.size());
    for (size_t i = 0; i < intervals.size(); ++i)
        if (intervals[i] > 0) analysed.push_back(static_cast<int32_t>(i));
    return analysed;
}

// The arrays a record refers to, as the engine's input. The stored trend is
// offered only when the caller does not ask for a new one.
HrvInput InputOf(const RecordEntry& entry, bool redetrend) {
    HrvInput input;
    input.config = entry.config;
    input.firstBeat = entry.firstBeat;
    if (entry.pIntervals != nullptr && entry.pIntervalTypes != nullptr && entry.intervalCount > 0) {
        const auto count = static_cast<size_t>(entry.intervalCount);
        input.intervals = std::span<const int32_t>(entry.pIntervals, count);
        input.types = std::span<const int32_t>(entry.pIntervalTypes, count);
    }
    if (!redetrend && entry.pTrend != nullptr && entry.trendCount > 0)
        input.storedTrend = std::span<const int32_t>(entry.pTrend, static_cast<size_t>(entry.trendCount));
    return input;
}
}  // namespace

CHrvEngine::CHrvEngine() : reporter_(&SilentReporter()) {}
CHrvEngine::CHrvEngine(Reporter& reporter) : reporter_(&reporter) {}
CHrvEngine::~CHrvEngine() = default;

void CHrvEngine::ResetResults(HrvResult& result) {
    for (int i = 0; i <= hrv_index::SDHR; ++i) result.value[i] = 0.0f;
    result.value[hrv_index::SpectrumMaximum] = 1.0f;
    result.N = 0;
}

void CHrvEngine::HRV(RecordEntry& entry, bool redetrend) { HRV(InputOf(entry, redetrend), entry.hrv); }

void CHrvEngine::HRV(const HrvInput& input, HrvResult& result) {
    // The engine's own results and arrays start empty.
    config_ = input.config;
    ResetResults(result);
    result_ = HrvResult{};
    trend_.clear();
    for (auto& s : spectra_) s.clear();

    // Too few intervals: nothing is analysed.
    const size_t count = std::min(input.intervals.size(), input.types.size());
    if (count < 50) return;
    const std::vector<int32_t> analysed = AnalysedIntervals(input.intervals.first(count));
    const int n = static_cast<int>(analysed.size());
    if (n < 50) return;

    // The series as recorded.
    WorkingSeries s;
    BuildSeries(input, analysed, s);
    // The knots of the resampling are the starts of the n intervals.
    auto knots = [&s, n] { return std::span<const float>(s.t.data(), static_cast<size_t>(n)); };
    TimeDomain(s.rr, s.types, false);
    Frequency(knots(), s.rr, s.types, false);

    // Rebuild and detrend. The stored trend is used only when it covers every
    // interval; a shorter one (a record stored without results keeps an empty
    // trend) is fitted again.
    BuildSeries(input, analysed, s);
    if (input.storedTrend.size() < count) {
        FitTrend(s.rr);
        SpreadTrend(analysed, count);
    } else {
        trend_.assign(input.storedTrend.begin(),
                      input.storedTrend.begin() + static_cast<std::ptrdiff_t>(count));
        for (int k = 0; k < n; ++k) s.rr[k] -= static_cast<float>(trend_[analysed[k]]);
    }

    // The detrended series.
    TimeDomain(s.rr, s.types, true);
    Frequency(knots(), s.rr, s.types, true);

    result_.value[hrv_index::SpectrumMaximum] = SpectrumMaximum();
    result = result_;
}

void CHrvEngine::FitTrend(std::span<float> rr) {
    switch (config_.Method) {
        case 0:
            PolynomialDetrend(rr, 1);
            break;
        case 1:
            PolynomialDetrend(rr, 2);
            break;
        case 2:
            SmoothnessPriorsDetrend(rr, static_cast<float>(config_.Lamda));
            break;
        default:
            // An unknown method leaves the series as it is, with a zero trend.
            trend_.assign(rr.size(), 0);
            break;
    }
}

void CHrvEngine::SpreadTrend(std::span<const int32_t> analysed, size_t intervalCount) {
    // One trend value per interval of the record; an interval left out of the
    // analysis has none and holds 0.
    if (analysed.size() == intervalCount) return;
    std::vector<int32_t> full(intervalCount, 0);
    for (size_t k = 0; k < analysed.size() && k < trend_.size(); ++k) full[analysed[k]] = trend_[k];
    trend_ = std::move(full);
}

size_t CHrvEngine::MemoryBytes() const {
    size_t bytes =
        sizeof(*this) + trend_.capacity() * sizeof(int32_t) + SpectrumAngles::ForThisThread().MemoryBytes();
    for (const auto& s : spectra_) bytes += s.capacity() * sizeof(float);
    return bytes;
}

}  // namespace vireon
