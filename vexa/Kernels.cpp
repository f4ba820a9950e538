#include "vexa/Kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

// The passes run block by block: each block of outputs is copied with a margin
// of one sample per pass into two small arrays that stay in the cache, and all
// passes of a group run there, each pass one sample narrower on either side
// (the fixed samples around first..last stay where the margin reaches them).
// Every value is computed from the same neighbours as in a full pass, so the
// bits are those of full passes one after another.
constexpr int kDiffusionBlock = 2048;
constexpr int kDiffusionGroup = 200;

using DiffusionRowFn = void (*)(const float* src, float* dst, const float* g, int count);
// Two passes in one sweep (see DiffusionPairAvx512): positions relative to the
// buffers, pass one over loA..hiA, pass two over loB..hiB.
using DiffusionPairFn = void (*)(const float* src, float* dst, const float* g, int loA, int hiA, int loB,
                                 int hiB);

// Room before and after the block in each buffer, for whole-vector reads.
constexpr int kDiffusionPad = 32;

VEXA_INLINE void DiffusionBody(float* x, float* t, const float* g, int first, int last, int passes,
                               DiffusionRowFn row, DiffusionPairFn pair = nullptr) {
    alignas(64) float storeA[kDiffusionBlock + 2 * kDiffusionGroup + 2 + 2 * kDiffusionPad];
    alignas(64) float storeB[kDiffusionBlock + 2 * kDiffusionGroup + 2 + 2 * kDiffusionPad];
    float* const bufA = storeA + kDiffusionPad;
    float* const bufB = storeB + kDiffusionPad;
    for (int done = 0; done < passes;) {
        const int group = passes - done < kDiffusionGroup ? passes - done : kDiffusionGroup;
        for (int b0 = first; b0 <= last; b0 += kDiffusionBlock) {
            const int b1 = last - b0 + 1 < kDiffusionBlock ? last : b0 + kDiffusionBlock - 1;
            const int s = b0 - group < first - 1 ? first - 1 : b0 - group;
            const int e = b1 + group > last + 1 ? last + 1 : b1 + group;
            const size_t bytes = sizeof(float) * static_cast<size_t>(e - s + 1);
            std::memcpy(bufA, x + s, bytes);
            std::memcpy(bufB, x + s, bytes);
            float* cur = bufA;
            float* next = bufB;
            for (int p = 1; p <= group;) {
                const int lo = s == first - 1 ? first : s + p;
                const int hi = e == last + 1 ? last : e - p;
                if (pair && p + 1 <= group) {
                    const int lo2 = s == first - 1 ? first : s + p + 1;
                    const int hi2 = e == last + 1 ? last : e - p - 1;
                    pair(cur, next, g + s, lo - s, hi - s, lo2 - s, hi2 - s);
                    p += 2;
                } else {
                    row(cur + (lo - s), next + (lo - s), g + lo, hi - lo + 1);
                    ++p;
                }
                float* swap = cur;
                cur = next;
                next = swap;
            }
            std::memcpy(t + b0, cur + (b0 - s), sizeof(float) * static_cast<size_t>(b1 - b0 + 1));
        }
        std::memcpy(x + first, t + first, sizeof(float) * static_cast<size_t>(last - first + 1));
        done += group;
    }
}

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
void DiffusionBaseline(float* x, float* t, const float* g, int first, int last, int passes) {
    DiffusionBody(x, t, g, first, last, passes, DiffusionRow);
}
void RunningMeanBaseline(const float* s, float* e, int first, int last) {
    RunningMeanBody(s, e, first, last);
}
void LowPassBaseline(const float* u, const float* c, float* x, int total) { LowPassBody(u, c, x, total); }
void WaveletBaseline(const float* in, float* out) { WaveletBody(in, out); }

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

VEXA_AVX2 void DiffusionAvx2(float* x, float* t, const float* g, int first, int last, int passes) {
    DiffusionBody(x, t, g, first, last, passes, DiffusionRowAvx2);
}
VEXA_AVX2 void RunningMeanAvx2(const float* s, float* e, int first, int last) {
    RunningMeanBody(s, e, first, last);
}
VEXA_AVX2 void LowPassAvx2(const float* u, const float* c, float* x, int total) {
    LowPassBody(u, c, x, total);
}
VEXA_AVX2 void WaveletAvx2(const float* in, float* out) { WaveletBody(in, out); }

// ---- AVX-512 set: the AVX2 set with the diffusion two passes per sweep ----

#define VEXA_AVX512 __attribute__((target("avx2,avx512f")))

VEXA_AVX512 VEXA_INLINE __mmask16 Lanes16(__m512i pos, int lo, int hi) {
    return _mm512_cmpge_epi32_mask(pos, _mm512_set1_epi32(lo)) &
           _mm512_cmple_epi32_mask(pos, _mm512_set1_epi32(hi));
}

// One diffusion update of 16 samples from their left and right neighbours.
VEXA_AVX512 VEXA_INLINE __m512 Diffuse16(__m512 l, __m512 xi, __m512 r, __m512 gi) {
    const __m512 right = _mm512_mul_ps(gi, _mm512_sub_ps(r, xi));
    const __m512 left = _mm512_mul_ps(gi, _mm512_sub_ps(xi, l));
    return _mm512_add_ps(xi, _mm512_mul_ps(_mm512_set1_ps(0.1f), _mm512_sub_ps(right, left)));
}

// Lanes 16-n..15 of lo followed by lanes 0..15-n of hi.
#define VEXA_SHIFTED(hi, lo, n)                                                                            \
    _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(static_cast<__mmask16>(0xFFFF), _mm512_castps_si512(hi), \
                                                  _mm512_castps_si512(lo), n))

// Two passes in one sweep: pass one (src to mid over loA..hiA) stays in
// registers, and pass two (mid to dst over loB..hiB, inside loA-1..hiA+1)
// follows one vector behind, reading its neighbours from the last three
// vectors of pass one. Mid outside loA..hiA is src. Each value is the same
// expression of the same operands as in two separate passes. Vectors at the
// edges read and write only the lanes inside their ranges.
// The last three vectors of pass one.
struct PairState {
    __m512 before;
    __m512 prev;
    __m512 gprev;
};

// Pass one at j..j+15 (lanes outside loA..hiA keep src) and pass two at
// j-16..j-1, each reading and writing only the lanes inside its range.
VEXA_AVX512 VEXA_INLINE void PairEdgeStep(const float* src, float* dst, const float* g, int loA, int hiA,
                                          int loB, int hiB, int j, PairState& st) {
    const __m512i pos = _mm512_add_epi32(
        _mm512_set1_epi32(j), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __mmask16 inA = Lanes16(pos, loA, hiA);
    const __m512 xi = _mm512_maskz_loadu_ps(Lanes16(pos, loA - 1, hiA + 1), src + j);
    const __m512 gi = _mm512_maskz_loadu_ps(inA, g + j);
    const __m512 l = _mm512_maskz_loadu_ps(inA, src + j - 1);
    const __m512 r = _mm512_maskz_loadu_ps(inA, src + j + 1);
    const __m512 cur = _mm512_mask_blend_ps(inA, xi, Diffuse16(l, xi, r, gi));
    if (j > loA) {
        const __mmask16 inB = Lanes16(_mm512_sub_epi32(pos, _mm512_set1_epi32(16)), loB, hiB);
        _mm512_mask_storeu_ps(dst + j - 16, inB,
                              Diffuse16(VEXA_SHIFTED(st.prev, st.before, 15), st.prev,
                                        VEXA_SHIFTED(cur, st.prev, 1), st.gprev));
    }
    st.before = st.prev;
    st.prev = cur;
    st.gprev = gi;
}

// Two passes in one sweep: pass one (src to mid over loA..hiA) stays in
// registers, and pass two (mid to dst over loB..hiB, inside loA-1..hiA+1)
// follows one vector behind, reading its neighbours from the last three
// vectors of pass one. Mid outside loA..hiA is src. Each value is the same
// expression of the same operands as in two separate passes.
VEXA_AVX512 void DiffusionPairAvx512(const float* src, float* dst, const float* g, int loA, int hiA, int loB,
                                     int hiB) {
    // The vector before loA: its last lane is mid at loA-1, which the first
    // vector of pass two reads; each step moves it on to "before".
    PairState st{_mm512_setzero_ps(), _mm512_set1_ps(src[loA - 1]), _mm512_setzero_ps()};
    int j = loA;
    if (hiA - loA >= 64) {
        // Edge vectors until pass two's vectors lie inside loB..hiB, then whole
        // vectors while pass one's do.
        for (;; j += 16) {
            PairEdgeStep(src, dst, g, loA, hiA, loB, hiB, j, st);
            if (j >= loB + 16) break;
        }
        for (j += 16; j + 16 <= hiA; j += 16) {
            const __m512 xi = _mm512_loadu_ps(src + j);
            const __m512 gi = _mm512_loadu_ps(g + j);
            const __m512 cur = Diffuse16(_mm512_loadu_ps(src + j - 1), xi, _mm512_loadu_ps(src + j + 1), gi);
            _mm512_storeu_ps(dst + j - 16, Diffuse16(VEXA_SHIFTED(st.prev, st.before, 15), st.prev,
                                                     VEXA_SHIFTED(cur, st.prev, 1), st.gprev));
            st.before = st.prev;
            st.prev = cur;
            st.gprev = gi;
        }
    }
    // The rest, until pass two has passed hiB.
    for (;; j += 16) {
        PairEdgeStep(src, dst, g, loA, hiA, loB, hiB, j, st);
        if (j > loA && j - 1 >= hiB) break;
    }
}

#undef VEXA_SHIFTED

VEXA_AVX512 void DiffusionAvx512(float* x, float* t, const float* g, int first, int last, int passes) {
    DiffusionBody(x, t, g, first, last, passes, DiffusionRowAvx2, DiffusionPairAvx512);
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
// The AVX-512 set differs from the AVX2 set in the diffusion only.
#define VEXA_DISPATCH(name, ...) \
    return Active() != KernelSet::Baseline ? name##Avx2(__VA_ARGS__) : name##Baseline(__VA_ARGS__)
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
void DiffusionKernel(float* x, float* t, const float* g, int first, int last, int passes) {
#if VEXA_X86
    if (Active() == KernelSet::Avx512) return DiffusionAvx512(x, t, g, first, last, passes);
#endif
    VEXA_DISPATCH(Diffusion, x, t, g, first, last, passes);
}
void RunningMeanKernel(const float* s, float* e, int first, int last) {
    VEXA_DISPATCH(RunningMean, s, e, first, last);
}
void LowPassKernel(const float* u, const float* c, float* x, int total) {
    VEXA_DISPATCH(LowPass, u, c, x, total);
}
void WaveletKernel(const float* in, float* out) { VEXA_DISPATCH(Wavelet, in, out); }

}  // namespace vexa
