#include "vexa/SignalRoutines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "vexa/Kernels.h"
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

// First pass over the centres w..n-w-2 (min for an opening, max for a
// closing), then the second pass with the other operation, its windows limited
// to the entries the first pass computed.
template <bool kOpen>
bool Morph(const float* x, float* out, int n, int w, Workspace* workspace) {
    const int lo = w;
    const int hi = n - w - 2;  // last centre, one short of the last full window
    if (hi < lo) return true;
    WorkBuffer<float> t(workspace, static_cast<size_t>(n), kUnfilled);
    if (!t) return false;
    if constexpr (kOpen)
        WindowMinKernel(x, t.get(), lo, hi, w);
    else
        WindowMaxKernel(x, t.get(), lo, hi, w);
    // Centres whose window reaches outside lo..hi take a shortened window.
    auto edge = [&](int i) {
        const int a = i - w < lo ? lo : i - w;
        const int b = i + w > hi ? hi : i + w;
        out[i] = kOpen ? WindowMax(&t[a], b - a + 1) : WindowMin(&t[a], b - a + 1);
    };
    const int innerLo = lo + w;
    const int innerHi = hi - w;
    if (innerLo > innerHi) {
        for (int i = lo; i <= hi; ++i) edge(i);
        return true;
    }
    for (int i = lo; i < innerLo; ++i) edge(i);
    if constexpr (kOpen)
        WindowMaxKernel(t.get(), out, innerLo, innerHi, w);
    else
        WindowMinKernel(t.get(), out, innerLo, innerHi, w);
    for (int i = innerHi + 1; i <= hi; ++i) edge(i);
    return true;
}

}  // namespace

void WindowMinRange(const float* x, float* out, int first, int last, int half) {
    WindowMinKernel(x, out, first, last, half);
}

void WindowMaxRange(const float* x, float* out, int first, int last, int half) {
    WindowMaxKernel(x, out, first, last, half);
}

bool MorphOpen(const float* x, float* out, int n, int w, Workspace* workspace) {
    return Morph<true>(x, out, n, w, workspace);
}

bool MorphClose(const float* x, float* out, int n, int w, Workspace* workspace) {
    return Morph<false>(x, out, n, w, workspace);
}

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

void WaveletTransform(const float* in, float* out) { WaveletKernel(in, out); }

double ReproducibleExp(double x) {
    if (std::isnan(x)) return x;
    if (x < -745.0) return 0.0;
    if (x > 709.0) return std::numeric_limits<double>::infinity();
    const double k = std::nearbyint(x * kExpInvLn2);
    const double r = (x - k * kExpLn2Hi) - k * kExpLn2Lo;
    // Degree 13: error far below one unit of a float result.
    double sum = kExpInvFactorial[13];
    for (int i = 12; i >= 0; --i) sum = sum * r + kExpInvFactorial[i];
    const int e = static_cast<int>(k);
    if (e < -1021 || e > 1023) return std::ldexp(sum, e);
    // 2^e exactly, built from its bits.
    const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return sum * scale;
}

}  // namespace vexa
