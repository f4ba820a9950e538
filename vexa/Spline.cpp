/*
 * Builds and evaluates a natural cubic spline. CubicSpline finds the second derivatives with a
 * forward sweep into work, then back-substitution. SplineValue and SplineFill read those y2
 * values: SplineValue bisects for each point, while SplineFill walks the intervals in ascending
 * order and hands each run of samples that share an interval to SplineSpanKernel.
 */
#include "vexa/Spline.h"

#include "vexa/Kernels.h"

namespace vexa {

bool CubicSpline(const float* xs, const float* ys, float* y2, float* work, int count) {
    if (count < 2) return false;
    float* u = work;
    y2[0] = 0.0f;
    u[0] = 0.0f;
    for (int i = 0; i + 1 < count; ++i)
        if (xs[i] == xs[i + 1]) return false;
    for (int i = 1; i <= count - 2; ++i) {
        const float sig = (xs[i] - xs[i - 1]) / (xs[i + 1] - xs[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        if (p == 0.0f || xs[i + 1] == xs[i - 1]) return false;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) - (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
        u[i] = (6.0f * u[i] / (xs[i + 1] - xs[i - 1]) - sig * u[i - 1]) / p;
    }
    // With count 2 neither loop runs, so both y2 stay 0 and the spline is the straight line
    // through the two points.
    y2[count - 1] = 0.0f;
    for (int k = count - 2; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
    return true;
}

namespace {

float Evaluate(const float* xs, const float* ys, const float* y2, int lo, int hi, float t) {
    const float h = xs[hi] - xs[lo];
    const float a = (xs[hi] - t) / h;
    const float b = (t - xs[lo]) / h;
    return a * ys[lo] + b * ys[hi] +
           ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) * 0.16666667f;
}

}  // namespace

float SplineValue(const float* xs, const float* ys, const float* y2, int count, float t) {
    int lo = 0;
    int hi = count - 1;
    // Ends with hi = lo + 1; a t below xs[0] keeps lo at 0, and one past the last knot gives lo =
    // count-2.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (xs[mid] > t)
            hi = mid;
        else
            lo = mid;
    }
    return Evaluate(xs, ys, y2, lo, hi, t);
}

void SplineFill(const float* xs, const float* ys, const float* y2, int count, int from, int to, float* out) {
    // The bisection ends on the last interval lo (<= count-2) with xs[lo] <= t;
    // the samples before the next knot share it and go to the kernel together.
    int lo = 0;
    for (int i = from; i < to;) {
        while (lo + 1 <= count - 2 && xs[lo + 1] <= static_cast<float>(i)) ++lo;
        int end = to;
        // On the last interval end stays at to, so every remaining sample extrapolates its cubic.
        if (lo + 1 <= count - 2) {
            end = i + 1;
            while (end < to && !(xs[lo + 1] <= static_cast<float>(end))) ++end;
        }
        SplineSpanKernel(xs, ys, y2, lo, i, end, out);
        i = end;
    }
}

}  // namespace vexa
