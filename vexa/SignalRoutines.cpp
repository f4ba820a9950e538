#include "vexa/SignalRoutines.h"

#include <cmath>
#include <limits>

#include "vexa/WorkBuffer.h"

namespace vexa {

float WindowMin(const float* v, int count) {
    float r = 10000.0f;
    for (int i = 0; i < count; ++i)
        if (v[i] < r) r = v[i];
    return r;
}

float WindowMax(const float* v, int count) {
    float r = -10000.0f;
    for (int i = 0; i < count; ++i)
        if (v[i] > r) r = v[i];
    return r;
}

namespace {

using WindowOp = float (*)(const float*, int);

// First pass over the centres w..n-w-2 with `first`, then the second pass with
// `second`, its windows limited to the entries the first pass computed.
bool Morph(const float* x, float* out, int n, int w, WindowOp first, WindowOp second) {
    const int lo = w;
    const int hi = n - w - 2;  // last centre, one short of the last full window
    if (hi < lo) return true;
    auto t = TryAllocate<float>(static_cast<size_t>(n));
    if (!t) return false;
    for (int i = lo; i <= hi; ++i) t[i] = first(x + i - w, 2 * w + 1);
    for (int i = lo; i <= hi; ++i) {
        const int a = i - w < lo ? lo : i - w;
        const int b = i + w > hi ? hi : i + w;
        out[i] = second(&t[a], b - a + 1);
    }
    return true;
}

}  // namespace

bool MorphOpen(const float* x, float* out, int n, int w) { return Morph(x, out, n, w, WindowMin, WindowMax); }

bool MorphClose(const float* x, float* out, int n, int w) { return Morph(x, out, n, w, WindowMax, WindowMin); }

float CorrelationCoefficient(const float* a, const float* b, int count) {
    if (count <= 0) return std::numeric_limits<float>::quiet_NaN();
    bool aConstant = true;
    bool bConstant = true;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int i = 0; i < count; ++i) {
        const double va = a[i];
        const double vb = b[i];
        if (a[i] != a[0]) aConstant = false;
        if (b[i] != b[0]) bConstant = false;
        sa += va;
        sb += vb;
        saa += va * va;
        sbb += vb * vb;
        sab += va * vb;
    }
    // A constant sequence has no shape to correlate with: never a match.
    if (aConstant || bConstant) return std::numeric_limits<float>::quiet_NaN();
    const double c = count;
    const float num = static_cast<float>(c * sab - sa * sb);
    const double den = (c * saa - sa * sa) * (c * sbb - sb * sb);
    if (!(den > 0)) return std::numeric_limits<float>::quiet_NaN();
    double r = static_cast<double>(num) * static_cast<double>(num) / den;
    if (r > 1.0) r = 1.0;  // rounding of the sums must not leave [-1, 1]
    return static_cast<float>(num >= 0 ? r : -r);
}

void WaveletTransform(const float* in, float* out) {
    static constexpr float kTaps[14] = {1, 3, 6, 10, 11, 9, 4, -4, -9, -11, -10, -6, -3, -1};
    for (int i = 0; i < 150; ++i) {
        float sum = 0.0f;
        for (int k = 0; k <= 13 && i - k >= 0; ++k) sum += kTaps[k] * in[i - k];
        out[i] = sum / 32.0f;
    }
}

double ReproducibleExp(double x) {
    if (std::isnan(x)) return x;
    if (x < -745.0) return 0.0;
    if (x > 709.0) return std::numeric_limits<double>::infinity();
    // x = k ln2 + r with |r| <= ln2/2; ln2 split so k*kLn2Hi is exact.
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    const double k = std::nearbyint(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    // Taylor series to degree 14: error far below one unit of a float result.
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; ++i) {
        term = term * r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

}  // namespace vexa
