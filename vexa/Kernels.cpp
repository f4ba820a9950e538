#include "vexa/Kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "vexa/LaneDiffusion.h"
#include "vexa/SignalRoutines.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VEXA_X86 1
#else
#define VEXA_X86 0
#endif

#define VEXA_INLINE inline __attribute__((always_inline))

namespace vexa {
namespace {

// ---- Bodies shared by both sets (the compiler vectorises them for each) ----

// Running mean: chunks of centres side by side, each window summed in double in
// the order s[i], s[i-1], ..., s[i-29] and divided by its length.
VEXA_INLINE void RunningMeanBody(const float* s, float* e, int first, int last) {
    constexpr int kLen = 30;
    constexpr int kChunk = 512;
    double acc[kChunk];
    for (int i0 = first; i0 <= last; i0 += kChunk) {
        const int count = last - i0 + 1 < kChunk ? last - i0 + 1 : kChunk;
        if (i0 < kLen) {
            for (int c = 0; c < count; ++c) {
                const int i = i0 + c;
                double sum = 0.0;
                int values = 0;
                for (int k = 0; k < kLen && i - k >= 0; ++k, ++values) sum += s[i - k];
                e[i] = static_cast<float>(sum / values);
            }
            continue;
        }
        for (int c = 0; c < count; ++c) acc[c] = 0.0;
        for (int k = 0; k < kLen; ++k) {
            const float* src = s + i0 - k;
            for (int c = 0; c < count; ++c) acc[c] += src[c];
        }
        for (int c = 0; c < count; ++c) e[i0 + c] = static_cast<float>(acc[c] / kLen);
    }
}

// Low-pass: per chunk of outputs, c[0]*u[j] and then the taps in order, so each
// sum keeps its order while the chunk stays in the first-level cache.
VEXA_INLINE void LowPassBody(const float* u, const float* c, float* x, int total) {
    constexpr int kTaps = 26;
    constexpr int kChunk = 1024;
    for (int j0 = 0; j0 < total; j0 += kChunk) {
        const int count = total - j0 < kChunk ? total - j0 : kChunk;
        float* out = x + j0;
        const float* in = u + j0;
        for (int j = 0; j < count; ++j) out[j] = c[0] * in[j];
        for (int k = 1; k < kTaps; ++k) {
            const float ck = c[k];
            const float* src = in - k;
            for (int j = 0; j < count; ++j) out[j] += ck * src[j];
        }
    }
}

// Wavelet: sum = 0 + t0*in[i] + t1*in[i-1] + ... (taps reaching before the
// window left out), then divided by 32. Taps by position so the loop over i
// vectorises; each sum keeps its order.
VEXA_INLINE void WaveletBody(const float* in, float* out) {
    static constexpr float kTaps[14] = {1, 3, 6, 10, 11, 9, 4, -4, -9, -11, -10, -6, -3, -1};
    float sum[150];
    for (int i = 0; i < 150; ++i) sum[i] = 0.0f;
    for (int k = 0; k < 14; ++k) {
        const float t = kTaps[k];
        for (int i = k; i < 150; ++i) sum[i] += t * in[i - k];
    }
    for (int i = 0; i < 150; ++i) out[i] = sum[i] / 32.0f;
}

// One knot interval of a spline, sample by sample in the order of SplineValue's
// expression.
VEXA_INLINE void SplineSpanBody(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                                float* out) {
    const float xl = xs[lo];
    const float xh = xs[lo + 1];
    const float yl = ys[lo];
    const float yh = ys[lo + 1];
    const float y2l = y2[lo];
    const float y2h = y2[lo + 1];
    const float h = xh - xl;
    for (int i = from; i < to; ++i) {
        const float t = static_cast<float>(i);
        const float a = (xh - t) / h;
        const float b = (t - xl) / h;
        out[i] = a * yl + b * yh + ((a * a * a - a) * y2l + (b * b * b - b) * y2h) * (h * h) * 0.16666667f;
    }
}

// Window minimum / maximum by doubling: level L holds the leftmost extreme of
// 2^L neighbours, and a window of any width is two overlapping blocks of the
// largest level that fits. Pick(a, b) keeps a unless b is strictly beyond it,
// so the leftmost extreme wins as in the in-order scan; the inputs are first
// clamped to the scan's start value, which also turns NaN into it.
constexpr int kWindowChunk = 512;

template <bool kMin>
VEXA_INLINE float Pick(float a, float b) {
    if constexpr (kMin)
        return b < a ? b : a;
    else
        return b > a ? b : a;
}

template <bool kMin>
VEXA_INLINE void WindowBody(const float* x, float* out, int first, int last, int half) {
    const int width = 2 * half + 1;
    int span = 1;
    while (span * 2 <= width) span *= 2;
    float level[kWindowChunk + 64];
    if (width > 64) {  // wider than the chunk's margin: scan each window
        for (int i = first; i <= last; ++i)
            out[i] = kMin ? WindowMin(x + i - half, width) : WindowMax(x + i - half, width);
        return;
    }
    const float start = kMin ? 10000.0f : -10000.0f;
    for (int i0 = first; i0 <= last; i0 += kWindowChunk) {
        const int count = last - i0 + 1 < kWindowChunk ? last - i0 + 1 : kWindowChunk;
        int valid = count + width - 1;
        const float* src = x + i0 - half;
        for (int j = 0; j < valid; ++j) level[j] = Pick<kMin>(start, src[j]);
        for (int s = 1; s < span; s *= 2) {
            valid -= s;
            for (int j = 0; j < valid; ++j) level[j] = Pick<kMin>(level[j], level[j + s]);
        }
        const int shift = width - span;
        for (int j = 0; j < count; ++j) out[i0 + j] = Pick<kMin>(level[j], level[j + shift]);
    }
}

// One diffusion pass over count samples: dst[i] from src[i-1..i+1] and g[i].
void DiffusionRow(const float* src, float* dst, const float* g, int count) {
    for (int i = 0; i < count; ++i) {
        const float xi = src[i];
        dst[i] = xi + 0.1f * (g[i] * (src[i + 1] - xi) - g[i] * (xi - src[i - 1]));
    }
}

using DiffusionRowFn = void (*)(const float* src, float* dst, const float* g, int count);

// Pass after pass over the whole signal, from x to t and back (the fixed
// samples first-1 and last+1 copied to t first).
VEXA_INLINE void DiffusionByPass(float* x, float* t, const float* g, int first, int last, int passes,
                                 DiffusionRowFn row) {
    t[first - 1] = x[first - 1];
    t[last + 1] = x[last + 1];
    const int count = last - first + 1;
    float* src = x;
    float* dst = t;
    for (int p = 0; p < passes; ++p) {
        row(src + first, dst + first, g + first, count);
        float* swap = src;
        src = dst;
        dst = swap;
    }
    if (src != x) std::memcpy(x + first, src + first, sizeof(float) * static_cast<size_t>(count));
}

// The passes with the signal in W stretches side by side (see LaneDiffusion.h),
// P at a time and the rest one at a time; pass after pass when the signal is
// too short for the stretches or there is no scratch.
template <int W, int P>
VEXA_INLINE void DiffusionBody(float* x, float* t, const float* g, int first, int last, int passes,
                               float* scratch, DiffusionRowFn row) {
    static_assert(P <= lanes::kMaxSweep);
    if (!scratch || !lanes::Fits(last - first + 1, W, P)) {
        DiffusionByPass(x, t, g, first, last, passes, row);
        return;
    }
    const lanes::Layout l = lanes::MakeLayout(first, last, W);
    float* const fixed = scratch;
    float* other = fixed + l.Floats();
    float* const gl = other + l.Floats();
    lanes::Spread<W>(x, fixed, l, first - 1, last + 1);
    lanes::Spread<W>(g, gl, l, first, last);
    float* in = fixed;
    int done = 0;
    for (; passes - done >= P; done += P) {
        lanes::Sweep<W, P>(in, other, gl, l);
        lanes::Refresh<W, P>(other, fixed, l);
        float* swap = in;
        in = other;
        other = swap;
    }
    for (; done < passes; ++done) {
        lanes::Sweep<W, 1>(in, other, gl, l);
        lanes::Refresh<W, 1>(other, fixed, l);
        float* swap = in;
        in = other;
        other = swap;
    }
    lanes::Gather<W>(in, x, l);
}

// Passes per sweep of the diffusion: as many as the set's registers hold (three
// vectors a pass, with room for the constants and the values in flight).
constexpr int kBaselineSweep = 4;
constexpr int kAvx2Sweep = 4;
constexpr int kAvx512Sweep = 8;

// ---- Baseline set ----

void ConductionBaseline(const float* m, float* g, float kappa2, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const float arg = -(m[i] * m[i]) / kappa2;
        g[i] = static_cast<float>(ReproducibleExp(arg));
    }
}
void WindowMinBaseline(const float* x, float* out, int first, int last, int half) {
    WindowBody<true>(x, out, first, last, half);
}
void WindowMaxBaseline(const float* x, float* out, int first, int last, int half) {
    WindowBody<false>(x, out, first, last, half);
}
void DiffusionBaseline(float* x, float* t, const float* g, int first, int last, int passes, float* scratch) {
    DiffusionBody<4, kBaselineSweep>(x, t, g, first, last, passes, scratch, DiffusionRow);
}
void RunningMeanBaseline(const float* s, float* e, int first, int last) {
    RunningMeanBody(s, e, first, last);
}
void LowPassBaseline(const float* u, const float* c, float* x, int total) { LowPassBody(u, c, x, total); }
void WaveletBaseline(const float* in, float* out) { WaveletBody(in, out); }
void SplineSpanBaseline(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                        float* out) {
    SplineSpanBody(xs, ys, y2, lo, from, to, out);
}

// ---- AVX2 set ----
#if VEXA_X86

#define VEXA_AVX2 __attribute__((target("avx2")))

// ReproducibleExp of four doubles, operation for operation: the rounding to the
// nearest integer, the split of ln 2, Horner's scheme of degree 13 and 2^k from
// its bits. Arguments below -708 give results that round to float zero (as the
// scalar routine's do), NaN gives itself, above 709 infinity.
VEXA_AVX2 VEXA_INLINE __m256d Exp4(__m256d x) {
    const __m256d k = _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(kExpInvLn2)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(k, _mm256_set1_pd(kExpLn2Hi))),
                                    _mm256_mul_pd(k, _mm256_set1_pd(kExpLn2Lo)));
    __m256d sum = _mm256_set1_pd(kExpInvFactorial[13]);
    for (int i = 12; i >= 0; --i)
        sum = _mm256_add_pd(_mm256_mul_pd(sum, r), _mm256_set1_pd(kExpInvFactorial[i]));
    const __m256i e = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k));
    const __m256i bits = _mm256_slli_epi64(_mm256_add_epi64(e, _mm256_set1_epi64x(1023)), 52);
    __m256d result = _mm256_mul_pd(sum, _mm256_castsi256_pd(bits));
    result =
        _mm256_blendv_pd(result, _mm256_setzero_pd(), _mm256_cmp_pd(x, _mm256_set1_pd(-708.0), _CMP_LT_OQ));
    result = _mm256_blendv_pd(result, _mm256_set1_pd(__builtin_inf()),
                              _mm256_cmp_pd(x, _mm256_set1_pd(709.0), _CMP_GT_OQ));
    return _mm256_blendv_pd(result, x, _mm256_cmp_pd(x, x, _CMP_UNORD_Q));
}

VEXA_AVX2 void ConductionAvx2(const float* m, float* g, float kappa2, int first, int last) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 k2 = _mm_set1_ps(kappa2);
    int i = first;
    for (; i + 3 <= last; i += 4) {
        const __m128 mi = _mm_loadu_ps(m + i);
        const __m128 arg = _mm_div_ps(_mm_xor_ps(_mm_mul_ps(mi, mi), sign), k2);
        _mm_storeu_ps(g + i, _mm256_cvtpd_ps(Exp4(_mm256_cvtps_pd(arg))));
    }
    for (; i <= last; ++i) {
        const float arg = -(m[i] * m[i]) / kappa2;
        g[i] = static_cast<float>(ReproducibleExp(arg));
    }
}

template <bool kMin>
VEXA_AVX2 VEXA_INLINE __m256 Pick8(__m256 a, __m256 b) {
    // min_ps(b, a) is b < a ? b : a; max_ps(b, a) is b > a ? b : a.
    if constexpr (kMin)
        return _mm256_min_ps(b, a);
    else
        return _mm256_max_ps(b, a);
}

template <bool kMin>
VEXA_AVX2 VEXA_INLINE void WindowAvx2(const float* x, float* out, int first, int last, int half) {
    const int width = 2 * half + 1;
    int span = 1;
    while (span * 2 <= width) span *= 2;
    if (width > 64) {
        WindowBody<kMin>(x, out, first, last, half);
        return;
    }
    // Room for the chunk, its margin and the reads of whole vectors past the end.
    alignas(32) float level[kWindowChunk + 64 + 16];
    const float start = kMin ? 10000.0f : -10000.0f;
    const __m256 start8 = _mm256_set1_ps(start);
    for (int i0 = first; i0 <= last; i0 += kWindowChunk) {
        const int count = last - i0 + 1 < kWindowChunk ? last - i0 + 1 : kWindowChunk;
        int valid = count + width - 1;
        const float* src = x + i0 - half;
        int j = 0;
        for (; j + 8 <= valid; j += 8)
            _mm256_store_ps(level + j, Pick8<kMin>(start8, _mm256_loadu_ps(src + j)));
        for (; j < valid; ++j) level[j] = Pick<kMin>(start, src[j]);
        for (int s = 1; s < span; s *= 2) {
            valid -= s;
            // In place going forward: level[j + s] is read before it is written.
            for (j = 0; j + 8 <= valid; j += 8)
                _mm256_storeu_ps(level + j,
                                 Pick8<kMin>(_mm256_loadu_ps(level + j), _mm256_loadu_ps(level + j + s)));
            for (; j < valid; ++j) level[j] = Pick<kMin>(level[j], level[j + s]);
        }
        const int shift = width - span;
        float* o = out + i0;
        for (j = 0; j + 8 <= count; j += 8)
            _mm256_storeu_ps(o + j,
                             Pick8<kMin>(_mm256_loadu_ps(level + j), _mm256_loadu_ps(level + j + shift)));
        for (; j < count; ++j) o[j] = Pick<kMin>(level[j], level[j + shift]);
    }
}

VEXA_AVX2 void WindowMinAvx2(const float* x, float* out, int first, int last, int half) {
    WindowAvx2<true>(x, out, first, last, half);
}
VEXA_AVX2 void WindowMaxAvx2(const float* x, float* out, int first, int last, int half) {
    WindowAvx2<false>(x, out, first, last, half);
}

VEXA_AVX2 void DiffusionRowAvx2(const float* src, float* dst, const float* g, int count) {
    const __m256 tenth = _mm256_set1_ps(0.1f);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 xi = _mm256_loadu_ps(src + i);
        const __m256 gi = _mm256_loadu_ps(g + i);
        const __m256 right = _mm256_mul_ps(gi, _mm256_sub_ps(_mm256_loadu_ps(src + i + 1), xi));
        const __m256 left = _mm256_mul_ps(gi, _mm256_sub_ps(xi, _mm256_loadu_ps(src + i - 1)));
        _mm256_storeu_ps(dst + i, _mm256_add_ps(xi, _mm256_mul_ps(tenth, _mm256_sub_ps(right, left))));
    }
    DiffusionRow(src + i, dst + i, g + i, count - i);
}

VEXA_AVX2 void DiffusionAvx2(float* x, float* t, const float* g, int first, int last, int passes,
                             float* scratch) {
    DiffusionBody<8, kAvx2Sweep>(x, t, g, first, last, passes, scratch, DiffusionRowAvx2);
}
VEXA_AVX2 void RunningMeanAvx2(const float* s, float* e, int first, int last) {
    RunningMeanBody(s, e, first, last);
}
VEXA_AVX2 void LowPassAvx2(const float* u, const float* c, float* x, int total) {
    LowPassBody(u, c, x, total);
}
VEXA_AVX2 void WaveletAvx2(const float* in, float* out) { WaveletBody(in, out); }
VEXA_AVX2 void SplineSpanAvx2(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                              float* out) {
    SplineSpanBody(xs, ys, y2, lo, from, to, out);
}

// ---- AVX-512 set: the loops of the AVX2 set on vectors twice as wide ----

// 512-bit vectors for the compiler's own loops too: GCC takes the preference in the
// target string, clang as an attribute of its own.
#if defined(__clang__)
#define VEXA_AVX512 __attribute__((target("avx2,avx512f"), min_vector_width(512)))
#else
#define VEXA_AVX512 __attribute__((target("avx2,avx512f,prefer-vector-width=512")))
#endif

// Exp4 on eight doubles, operation for operation. (The zero-masked forms of
// the conversions, with every lane kept, are the plain instructions without the
// compiler's false warning about their unset upper halves.)
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask16 kAll16 = 0xFFFF;

VEXA_AVX512 VEXA_INLINE __m512d Exp8(__m512d x) {
    const __m512d k = _mm512_maskz_roundscale_pd(kAll8, _mm512_mul_pd(x, _mm512_set1_pd(kExpInvLn2)),
                                                 _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(k, _mm512_set1_pd(kExpLn2Hi))),
                                    _mm512_mul_pd(k, _mm512_set1_pd(kExpLn2Lo)));
    __m512d sum = _mm512_set1_pd(kExpInvFactorial[13]);
    for (int i = 12; i >= 0; --i)
        sum = _mm512_add_pd(_mm512_mul_pd(sum, r), _mm512_set1_pd(kExpInvFactorial[i]));
    const __m512i e = _mm512_maskz_cvtepi32_epi64(kAll8, _mm512_maskz_cvtpd_epi32(kAll8, k));
    const __m512i bits = _mm512_maskz_slli_epi64(kAll8, _mm512_add_epi64(e, _mm512_set1_epi64(1023)), 52);
    __m512d result = _mm512_mul_pd(sum, _mm512_castsi512_pd(bits));
    result = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, _mm512_set1_pd(-708.0), _CMP_LT_OQ), result,
                                  _mm512_setzero_pd());
    result = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, _mm512_set1_pd(709.0), _CMP_GT_OQ), result,
                                  _mm512_set1_pd(__builtin_inf()));
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, x, _CMP_UNORD_Q), result, x);
}

VEXA_AVX512 void ConductionAvx512(const float* m, float* g, float kappa2, int first, int last) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 k2 = _mm256_set1_ps(kappa2);
    int i = first;
    for (; i + 7 <= last; i += 8) {
        const __m256 mi = _mm256_loadu_ps(m + i);
        const __m256 arg = _mm256_div_ps(_mm256_xor_ps(_mm256_mul_ps(mi, mi), sign), k2);
        _mm256_storeu_ps(g + i, _mm512_maskz_cvtpd_ps(kAll8, Exp8(_mm512_maskz_cvtps_pd(kAll8, arg))));
    }
    ConductionAvx2(m, g, kappa2, i, last);
}

template <bool kMin>
VEXA_AVX512 VEXA_INLINE __m512 Pick16(__m512 a, __m512 b) {
    // min_ps(b, a) is b < a ? b : a; max_ps(b, a) is b > a ? b : a. (Zero-masked
    // with every lane kept: the plain instruction, see kAll8.)
    if constexpr (kMin)
        return _mm512_maskz_min_ps(kAll16, b, a);
    else
        return _mm512_maskz_max_ps(kAll16, b, a);
}

// WindowAvx2 sixteen samples at a time.
template <bool kMin>
VEXA_AVX512 VEXA_INLINE void WindowAvx512(const float* x, float* out, int first, int last, int half) {
    const int width = 2 * half + 1;
    int span = 1;
    while (span * 2 <= width) span *= 2;
    if (width > 64) {
        WindowBody<kMin>(x, out, first, last, half);
        return;
    }
    alignas(64) float level[kWindowChunk + 64 + 16];
    const float start = kMin ? 10000.0f : -10000.0f;
    const __m512 start16 = _mm512_set1_ps(start);
    for (int i0 = first; i0 <= last; i0 += kWindowChunk) {
        const int count = last - i0 + 1 < kWindowChunk ? last - i0 + 1 : kWindowChunk;
        int valid = count + width - 1;
        const float* src = x + i0 - half;
        int j = 0;
        for (; j + 16 <= valid; j += 16)
            _mm512_store_ps(level + j, Pick16<kMin>(start16, _mm512_loadu_ps(src + j)));
        for (; j < valid; ++j) level[j] = Pick<kMin>(start, src[j]);
        for (int s = 1; s < span; s *= 2) {
            valid -= s;
            // In place going forward: level[j + s] is read before it is written.
            for (j = 0; j + 16 <= valid; j += 16)
                _mm512_storeu_ps(level + j,
                                 Pick16<kMin>(_mm512_loadu_ps(level + j), _mm512_loadu_ps(level + j + s)));
            for (; j < valid; ++j) level[j] = Pick<kMin>(level[j], level[j + s]);
        }
        const int shift = width - span;
        float* o = out + i0;
        for (j = 0; j + 16 <= count; j += 16)
            _mm512_storeu_ps(o + j,
                             Pick16<kMin>(_mm512_loadu_ps(level + j), _mm512_loadu_ps(level + j + shift)));
        for (; j < count; ++j) o[j] = Pick<kMin>(level[j], level[j + shift]);
    }
}

VEXA_AVX512 void WindowMinAvx512(const float* x, float* out, int first, int last, int half) {
    WindowAvx512<true>(x, out, first, last, half);
}
VEXA_AVX512 void WindowMaxAvx512(const float* x, float* out, int first, int last, int half) {
    WindowAvx512<false>(x, out, first, last, half);
}
VEXA_AVX512 void DiffusionAvx512(float* x, float* t, const float* g, int first, int last, int passes,
                                 float* scratch) {
    DiffusionBody<16, kAvx512Sweep>(x, t, g, first, last, passes, scratch, DiffusionRowAvx2);
}
VEXA_AVX512 void RunningMeanAvx512(const float* s, float* e, int first, int last) {
    RunningMeanBody(s, e, first, last);
}
VEXA_AVX512 void LowPassAvx512(const float* u, const float* c, float* x, int total) {
    LowPassBody(u, c, x, total);
}
VEXA_AVX512 void WaveletAvx512(const float* in, float* out) { WaveletBody(in, out); }
VEXA_AVX512 void SplineSpanAvx512(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                                  float* out) {
    SplineSpanBody(xs, ys, y2, lo, from, to, out);
}

#endif  // VEXA_X86

// ---- The choice ----

bool ForcedBaseline() {
    const char* v = std::getenv("VEXA_FORCE_BASELINE");
    return v && std::strcmp(v, "1") == 0;
}

KernelSet Best() {
    if (ForcedBaseline()) return KernelSet::Baseline;
    if (CpuHasAvx512()) return KernelSet::Avx512;
    return CpuHasAvx2() ? KernelSet::Avx2 : KernelSet::Baseline;
}

std::atomic<int>& Choice() {
    static std::atomic<int> choice{static_cast<int>(Best())};
    return choice;
}

KernelSet Active() { return static_cast<KernelSet>(Choice().load(std::memory_order_relaxed)); }

}  // namespace

bool CpuHasAvx2() {
#if VEXA_X86
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool CpuHasAvx512() {
#if VEXA_X86
    return CpuHasAvx2() && __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

KernelSet ActiveKernels() { return static_cast<KernelSet>(Choice().load(std::memory_order_relaxed)); }

bool UseKernels(KernelSet set) {
    if (set == KernelSet::Avx2 && !CpuHasAvx2()) return false;
    if (set == KernelSet::Avx512 && !CpuHasAvx512()) return false;
    Choice().store(static_cast<int>(set), std::memory_order_relaxed);
    return true;
}

#if VEXA_X86
#define VEXA_DISPATCH(name, ...)              \
    switch (Active()) {                       \
        case KernelSet::Avx512:               \
            return name##Avx512(__VA_ARGS__); \
        case KernelSet::Avx2:                 \
            return name##Avx2(__VA_ARGS__);   \
        case KernelSet::Baseline:             \
            break;                            \
    }                                         \
    return name##Baseline(__VA_ARGS__)
#else
#define VEXA_DISPATCH(name, ...) return name##Baseline(__VA_ARGS__)
#endif

void ConductionKernel(const float* m, float* g, float kappa2, int first, int last) {
    VEXA_DISPATCH(Conduction, m, g, kappa2, first, last);
}
void WindowMinKernel(const float* x, float* out, int first, int last, int half) {
    VEXA_DISPATCH(WindowMin, x, out, first, last, half);
}
void WindowMaxKernel(const float* x, float* out, int first, int last, int half) {
    VEXA_DISPATCH(WindowMax, x, out, first, last, half);
}
size_t DiffusionScratchFloats(int count) {
    const int widest = 16;
    return 3 * lanes::ArrayFloats(count, widest);
}
void DiffusionKernel(float* x, float* t, const float* g, int first, int last, int passes, float* scratch) {
    VEXA_DISPATCH(Diffusion, x, t, g, first, last, passes, scratch);
}
void RunningMeanKernel(const float* s, float* e, int first, int last) {
    VEXA_DISPATCH(RunningMean, s, e, first, last);
}
void LowPassKernel(const float* u, const float* c, float* x, int total) {
    VEXA_DISPATCH(LowPass, u, c, x, total);
}
void WaveletKernel(const float* in, float* out) { VEXA_DISPATCH(Wavelet, in, out); }
void SplineSpanKernel(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                      float* out) {
    VEXA_DISPATCH(SplineSpan, xs, ys, y2, lo, from, to, out);
}

}  // namespace vexa
