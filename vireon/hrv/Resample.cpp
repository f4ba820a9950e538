// Resampling of the irregular RR series at one point per second.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vireon/common/BeatTypes.h"
#include "vireon/hrv/HrvEngine.h"

namespace vireon {

namespace {
// A knot time as a whole-millisecond grid position. Times are sums of 32-bit
// intervals and stay far inside this range; the clamp keeps the grid arithmetic
// of a damaged series from overflowing.
long long GridMs(float t) {
    constexpr float kLimit = 4.0e18f;
    if (std::isnan(t)) return 0;
    return static_cast<long long>(std::clamp(t, -kLimit, kLimit));
}

// The last grid point at or after `from` (and at most `last`) whose time, as the
// grid compares it, is still at or before `until`; `from` itself must be. Every
// grid point passed over lies inside [time of from, until].
long long LastGridPointUpTo(long long from, long long last, float until) {
    long long lo = 0, hi = (last - from) / 1000;  // steps of 1000 ms
    while (lo < hi) {
        const long long mid = lo + (hi - lo + 1) / 2;
        if (static_cast<float>(from + 1000 * mid) <= until)
            lo = mid;
        else
            hi = mid - 1;
    }
    return from + 1000 * lo;
}

// The knots of the spline: the (t, rr) pairs as given, or, when a knot does not
// come after the previous one (a long series whose time axis no longer resolves a
// short interval), only those that do, copied into `keptT` and `keptRr`.
struct Knots {
    std::span<const float> t, rr;
};

Knots AdvancingKnots(std::span<const float> t, std::span<const float> rr, std::vector<float>& keptT,
                     std::vector<float>& keptRr) {
    const auto stalls = [](float before, float after) { return !(after > before); };
    if (std::adjacent_find(t.begin(), t.end(), stalls) == t.end()) return {t, rr};
    keptT.push_back(t[0]);
    keptRr.push_back(rr[0]);
    for (size_t i = 1; i < t.size(); ++i) {
        if (!(t[i] > keptT.back())) continue;
        keptT.push_back(t[i]);
        keptRr.push_back(rr[i]);
    }
    return {keptT, keptRr};
}

// Second derivatives of the natural cubic spline through the knots.
std::vector<float> SplineSecondDerivatives(const Knots& knots) {
    const std::span<const float> kt = knots.t, kr = knots.rr;
    const size_t n = kt.size();
    std::vector<float> y2(n, 0.0f), u(n, 0.0f);
    for (size_t i = 1; i + 1 < n; ++i) {
        const float sig = (kt[i] - kt[i - 1]) / (kt[i + 1] - kt[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        float d = (kr[i + 1] - kr[i]) / (kt[i + 1] - kt[i]) - (kr[i] - kr[i - 1]) / (kt[i] - kt[i - 1]);
        u[i] = (6.0f * d / (kt[i + 1] - kt[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0f;
    for (size_t k = n - 2; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
    return y2;
}

// The spline's value at g, inside the knots; bisection for kt[lo] <= g < kt[hi].
float SplineValue(const Knots& knots, std::span<const float> y2, float g) {
    const std::span<const float> kt = knots.t, kr = knots.rr;
    size_t lo = 0, hi = kt.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (hi + lo) >> 1;
        if (kt[mid] > g)
            hi = mid;
        else
            lo = mid;
    }
    const float h = kt[hi] - kt[lo];
    const float a = (kt[hi] - g) / h;
    const float b = (g - kt[lo]) / h;
    return a * kr[lo] + b * kr[hi] +
           ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) * 0.16666667f;
}

// Neighbourhoods [t[i-1], t[i+1]] of the non-normal intervals 1..count-2: grid
// points inside any of them are left out.
std::vector<std::pair<float, float>> ExcludedNeighbourhoods(std::span<const float> t,
                                                            std::span<const float> types) {
    std::vector<std::pair<float, float>> excluded;
    for (size_t i = 1; i + 1 < types.size(); ++i)
        if (types[i] == static_cast<float>(kBeatNonNormal)) excluded.emplace_back(t[i - 1], t[i + 1]);
    return excluded;
}

// The end of the widest neighbourhood holding g, or nothing when none holds it.
std::optional<float> ExcludedUntil(std::span<const std::pair<float, float>> excluded, float g) {
    bool skip = false;
    float skipUntil = g;
    for (const auto& r : excluded) {
        if (r.first <= g && g <= r.second) {
            skip = true;
            skipUntil = std::max(skipUntil, r.second);
        }
    }
    if (!skip) return std::nullopt;
    return skipUntil;
}
}  // namespace

int CHrvEngine::ResampleRR(std::span<const float> t, std::span<const float> rr, std::span<const float> types,
                           std::vector<float>& y) {
    y.clear();
    const size_t count = std::min({t.size(), rr.size(), types.size()});
    if (count < 2) return 0;

    std::vector<float> keptT, keptRr;
    const Knots knots = AdvancingKnots(t.first(count), rr.first(count), keptT, keptRr);
    const size_t n = knots.t.size();
    if (n < 2) return 0;
    const std::vector<float> y2 = SplineSecondDerivatives(knots);

    // Grid of whole seconds from the first knot to the last; the output holds at
    // most one value per grid point and at most kMaxResampledPoints.
    const long long first = GridMs(knots.t[0]);
    const long long last = GridMs(knots.t[n - 1]);
    if (last < first) return 0;
    y.reserve(static_cast<size_t>(std::min<long long>((last - first) / 1000 + 1, kMaxResampledPoints)));

    const auto excluded = ExcludedNeighbourhoods(t.first(count), types.first(count));
    const size_t capacity = static_cast<size_t>(kMaxResampledPoints);
    for (long long gi = first; gi <= last && y.size() < capacity; gi += 1000) {
        const float g = static_cast<float>(gi);
        if (const std::optional<float> until = ExcludedUntil(excluded, g)) {
            // Every grid point up to the end of the widest neighbourhood holding
            // g is left out as well; go on after them.
            gi = LastGridPointUpTo(gi, last, *until);
            continue;
        }
        y.push_back(SplineValue(knots, y2, g));
    }
    return static_cast<int>(y.size());
}

}  // namespace vireon
