// The analysis run: time domain and spectra of the RR series as recorded, then
// detrending, then time domain and spectra of the detrended series.
#include "vireon/hrv/HrvEngine.h"

#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {

namespace {
Reporter& SilentReporter() {
    static NullReporter reporter;
    return reporter;
}

// Working series of a pass: rr in ms, types as floats, and the time axis of n+1
// points starting at the first beat.
struct WorkingSeries {
    std::vector<float> rr, types, t;
};

void BuildSeries(const RecordEntry& entry, int n, WorkingSeries& s) {
    s.rr.resize(n);
    s.types.resize(n);
    s.t.resize(static_cast<size_t>(n) + 1);
    s.t[0] = static_cast<float>(entry.firstBeat);
    for (int i = 0; i < n; ++i) {
        s.rr[i] = 4.0f * static_cast<float>(entry.pIntervals[i]);
        s.types[i] = static_cast<float>(entry.pIntervalTypes[i]);
        s.t[i + 1] = s.t[i] + s.rr[i];
    }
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
    const int n = entry.intervalCount;
    if (n < 50 || entry.pIntervals == nullptr || entry.pIntervalTypes == nullptr) return;

    // 3.-5. The series as recorded.
    WorkingSeries s;
    BuildSeries(entry, n, s);
    // The knots of the resampling are the starts of the n intervals.
    auto knots = [&s, n] { return std::span<const float>(s.t.data(), static_cast<size_t>(n)); };
    TimeDomain(s.rr, s.types, false);
    Frequency(knots(), s.rr, s.types, false);

    // 6., 7. Rebuild and detrend.
    BuildSeries(entry, n, s);
    if (redetrend) {
        switch (config_.Method) {
            case 0: PolynomialDetrend(s.rr, 1); break;
            case 1: PolynomialDetrend(s.rr, 2); break;
            case 2: SmoothnessPriorsDetrend(s.rr, static_cast<float>(config_.Lamda)); break;
            default:
                // An unknown method leaves the series as it is, with a zero trend.
                trend_.assign(static_cast<size_t>(n), 0);
                break;
        }
    } else {
        trend_.assign(static_cast<size_t>(n), 0);
        if (entry.pTrend != nullptr)
            for (int i = 0; i < n; ++i) trend_[i] = entry.pTrend[i];
        for (int i = 0; i < n; ++i) s.rr[i] -= static_cast<float>(trend_[i]);
    }

    // 8., 9. The detrended series.
    TimeDomain(s.rr, s.types, true);
    Frequency(knots(), s.rr, s.types, true);

    // 10., 11.
    result_.value[hrv_index::SpectrumMaximum] = SpectrumMaximum();
    entry.hrv = result_;
}

size_t CHrvEngine::MemoryBytes() const {
    size_t bytes = sizeof(*this) + trend_.capacity() * sizeof(int32_t) + angles_.MemoryBytes();
    for (const auto& s : spectra_) bytes += s.capacity() * sizeof(float);
    return bytes;
}

}  // namespace vireon
