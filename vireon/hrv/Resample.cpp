// Resampling of the irregular RR series at one point per second.
#include <algorithm>
#include <cmath>
#include <vector>
#include <utility>

#include "vireon/hrv/HrvEngine.h"

namespace vireon {

int CHrvEngine::ResampleRR(std::span<const float> t, std::span<const float> rr, std::span<const float> types,
                           std::vector<float>& y) {
    y.clear();
    const size_t n = std::min({t.size(), rr.size(), types.size()});
    if (n < 2) return 0;

    // 1. Natural cubic spline through (t[k], rr[k]): second derivatives y2.
    std::vector<float> y2(n, 0.0f), u(n, 0.0f);
    for (size_t i = 1; i + 1 < n; ++i) {
        const float sig = (t[i] - t[i - 1]) / (t[i + 1] - t[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        float d = (rr[i + 1] - rr[i]) / (t[i + 1] - t[i]) - (rr[i] - rr[i - 1]) / (t[i] - t[i - 1]);
        u[i] = (6.0f * d / (t[i + 1] - t[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0f;
    for (size_t k = n - 2; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];

    // 2. Grid of whole seconds from the first knot to the last; the output holds at
    // most one value per grid point, so it is sized to the grid.
    const long long first = static_cast<long long>(t[0]);
    const long long last = static_cast<long long>(t[n - 1]);
    if (last < first) return 0;
    y.reserve(static_cast<size_t>((last - first) / 1000 + 1));

    // 3. Neighbourhoods [t[i-1], t[i+1]] of the non-normal intervals 1..n-2: grid
    // points inside any of them are left out.
    std::vector<std::pair<float, float>> excluded;
    for (size_t i = 1; i + 1 < n; ++i)
        if (types[i] == 0.0f) excluded.emplace_back(t[i - 1], t[i + 1]);
    for (long long gi = first; gi <= last; gi += 1000) {
        const float g = static_cast<float>(gi);
        const bool skip = std::any_of(excluded.begin(), excluded.end(),
                                      [g](const auto& r) { return r.first <= g && g <= r.second; });
        if (skip) continue;

        // 4. Spline value at g; bisection for t[lo] <= g < t[hi].
        size_t lo = 0, hi = n - 1;
        while (hi - lo > 1) {
            const size_t mid = (hi + lo) >> 1;
            if (t[mid] > g)
                hi = mid;
            else
                lo = mid;
        }
        const float h = t[hi] - t[lo];
        const float a = (t[hi] - g) / h;
        const float b = (g - t[lo]) / h;
        const float value =
            a * rr[lo] + b * rr[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) * 0.16666667f;
        y.push_back(value);
    }
    // 5.
    return static_cast<int>(y.size());
}

}  // namespace vireon
