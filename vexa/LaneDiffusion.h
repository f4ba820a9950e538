#pragma once
// Diffusion passes over the signal cut into W stretches of equal length laid
// side by side: vector v holds sample v of every stretch, so the neighbours of
// a sample sit in the vectors before and after it, in the same lane. A sweep
// runs P passes at once, each pass one vector behind the one before, with the
// values in flight kept in registers.
//
// Each stretch carries, on either side, copies of the P samples of its
// neighbours (refreshed after every sweep), so its passes see the same values
// as passes over the whole signal. The samples that never change (before first
// and after last) are lanes the passes leave as they are.
//
// Every value is the expression of a single pass, xi + 0.1*(g*(r-xi) - g*(xi-l)),
// with the same operands: a difference x[i+1]-x[i] is computed once and serves
// both as r-xi at i and as xi-l at i+1.
//
// Included by the kernel sets only; the functions are inlined into each set's
// entry points, which choose the instructions.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#define VEXA_LANES_INLINE inline __attribute__((always_inline))

namespace vexa::lanes {

// The most passes a sweep runs, and the vectors of room on either side of the
// stretches: a sweep reads up to 2P-1 vectors past the end.
constexpr int kMaxSweep = 12;
constexpr int kRoom = 2 * kMaxSweep;

template <int W>
struct Types {
    typedef float Float __attribute__((vector_size(4 * W)));
    typedef int Int __attribute__((vector_size(4 * W)));
};

// Geometry of the layout for count samples first..last of x.
struct Layout {
    int first = 0;
    int count = 0;
    int length = 0;  // samples per stretch (the last stretch may hold fewer)
    int width = 0;   // stretches (W)
    // Floats of one array: the stretches and their room on either side.
    size_t Floats() const { return static_cast<size_t>(length + 2 * kRoom) * width; }
};

// Floats of one laid-out array for count samples with W stretches.
constexpr size_t ArrayFloats(int count, int w) {
    return static_cast<size_t>((count + w - 1) / w + 2 * kRoom) * w;
}

// Whether count samples are long enough for W stretches and sweeps of P passes:
// the room on either side must hold real samples of the neighbouring stretch.
constexpr bool Fits(int count, int w, int p) {
    if (count < 1) return false;
    const int length = (count + w - 1) / w;
    const int lastLength = count - (w - 1) * length;
    return length >= 2 * p + 2 && lastLength >= 2 * p;
}

inline Layout MakeLayout(int first, int last, int w) {
    Layout l;
    l.first = first;
    l.count = last - first + 1;
    l.width = w;
    l.length = (l.count + w - 1) / w;
    return l;
}

// Pointer to vector v (v may be negative, down to -kRoom).
VEXA_LANES_INLINE float* At(float* a, const Layout& l, int v) { return a + (v + kRoom) * l.width; }
VEXA_LANES_INLINE const float* At(const float* a, const Layout& l, int v) {
    return a + (v + kRoom) * l.width;
}

// Vectors pass by reference: these functions are compiled into each set's
// entry points, and a vector by value would depend on the set's calling rules.
template <typename F>
VEXA_LANES_INLINE void Load(F& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}

template <typename F>
VEXA_LANES_INLINE void Store(float* p, const F& v) {
    std::memcpy(p, &v, sizeof v);
}

// out = a[Offset], b[Offset], a[Offset+1], b[Offset+1], ... (shuffle indices below
// W pick from a, the others from b). The result goes through a reference: a vector
// returned by value would have a different ABI in each instruction set.
template <int W, int Offset, typename F, size_t... K>
VEXA_LANES_INLINE void Interleave(F& out, const F& a, const F& b, std::index_sequence<K...>) {
    out = __builtin_shufflevector(a, b, static_cast<int>(Offset + K / 2 + (K % 2) * W)...);
}

// Transposes W rows of W values in registers: log2(W) rounds, each pairing row
// i with row i+W/2 and interleaving their halves.
template <int W>
VEXA_LANES_INLINE void Transpose(typename Types<W>::Float (&r)[W]) {
    using F = typename Types<W>::Float;
    constexpr auto lanes = std::make_index_sequence<W>{};
#pragma GCC unroll 4
    for (int round = 1; round < W; round *= 2) {
        F t[W];
#pragma GCC unroll 16
        for (int i = 0; i < W / 2; ++i) {
            Interleave<W, 0>(t[2 * i], r[i], r[i + W / 2], lanes);
            Interleave<W, W / 2>(t[2 * i + 1], r[i], r[i + W / 2], lanes);
        }
#pragma GCC unroll 16
        for (int i = 0; i < W; ++i) r[i] = t[i];
    }
}

// a[v][k] = x[first + k*length + v] for v in -kRoom..length+kRoom-1, the
// index held to lo..hi (the samples outside first..last a pass may read, or
// may not read at all for the conduction). Blocks of W vectors whose indices
// all lie inside go through Transpose; the rest sample by sample.
template <int W>
VEXA_LANES_INLINE void Spread(const float* x, float* a, const Layout& l, int lo, int hi) {
    using F = typename Types<W>::Float;
    const int lastBase = l.first + (W - 1) * l.length;
    int blockEnd = 0;  // vectors 0..blockEnd-1 go by blocks
    while (blockEnd + W <= l.length && lastBase + blockEnd + W - 1 <= hi) blockEnd += W;
    for (int v0 = 0; v0 < blockEnd; v0 += W) {
        F r[W];
        for (int k = 0; k < W; ++k) Load(r[k], x + l.first + k * l.length + v0);
        Transpose<W>(r);
        for (int j = 0; j < W; ++j) Store(At(a, l, v0 + j), r[j]);
    }
    for (int k = 0; k < W; ++k) {
        const int base = l.first + k * l.length;
        float* dst = a + k;
        for (int v = -kRoom; v < l.length + kRoom; ++v) {
            if (v == 0) v = blockEnd;
            int i = base + v;
            i = i < lo ? lo : (i > hi ? hi : i);
            dst[(v + kRoom) * W] = x[i];
        }
    }
}

// x[first + k*length + v] = a[v][k] for the samples first..last.
template <int W>
VEXA_LANES_INLINE void Gather(const float* a, float* x, const Layout& l) {
    using F = typename Types<W>::Float;
    const int lastLength = l.count - (W - 1) * l.length;
    int blockEnd = 0;
    while (blockEnd + W <= lastLength) blockEnd += W;
    for (int v0 = 0; v0 < blockEnd; v0 += W) {
        F r[W];
        for (int j = 0; j < W; ++j) Load(r[j], At(a, l, v0 + j));
        Transpose<W>(r);
        for (int k = 0; k < W; ++k) Store(x + l.first + k * l.length + v0, r[k]);
    }
    for (int k = 0; k < W; ++k) {
        const int begin = k * l.length;
        int end = begin + l.length;
        if (end > l.count) end = l.count;
        const float* src = a + k + kRoom * W;
        float* dst = x + l.first + begin;
        for (int v = blockEnd; v < end - begin; ++v) dst[v] = src[v * W];
    }
}

// After a sweep: the room before stretch k takes the last P samples of stretch
// k-1 and the room after it the first P of stretch k+1; the outermost lanes
// keep the fixed samples they had (from `fixed`).
template <int W, int P>
VEXA_LANES_INLINE void Refresh(float* a, const float* fixed, const Layout& l) {
    for (int j = 1; j <= P; ++j) {
        float* before = At(a, l, -j);
        const float* tail = At(a, l, l.length - j);
        before[0] = At(fixed, l, -j)[0];
        for (int k = 1; k < W; ++k) before[k] = tail[k - 1];
        float* after = At(a, l, l.length - 1 + j);
        const float* head = At(a, l, j - 1);
        for (int k = 0; k + 1 < W; ++k) after[k] = head[k + 1];
        after[W - 1] = At(fixed, l, l.length - 1 + j)[W - 1];
    }
}

// One sweep of P passes from `in` to `out` (vectors 0..length-1 of `out`; the
// room on either side is left to Refresh). g is laid out as the signal.
//
// Level q (pass q of the sweep) works on vector s-2(q-1) at step s, two vectors
// behind level q-1, so that within a step no level waits for another: level q
// reads level q-1's values from the two steps before and its own last
// difference x[i]-x[i-1] (dprev[q-1]). Level 0 is the input, read from memory.
// The two values of a level take turns in a and b (the older in a at even
// steps), so no step copies registers.
template <int W, int P>
VEXA_LANES_INLINE void Sweep(const float* in, float* out, const float* g, const Layout& l) {
    using F = typename Types<W>::Float;
    using I = typename Types<W>::Int;
    const F tenth = F{} + 0.1f;
    I lane;
    for (int k = 0; k < W; ++k) lane[k] = k * l.length;
    F a[P];
    F b[P];
    F dprev[P];
    // Even steps (odd = false) from an even start, so a holds the older value then.
    const int start = -(P - 1) & ~1;
    for (int q = 0; q < P; ++q) a[q] = b[q] = dprev[q] = F{};
    F before;
    F atStart;
    Load(before, At(in, l, start - 1));
    Load(atStart, At(in, l, start));
    dprev[0] = atStart - before;

    // kEdge: some level's vector holds lanes that stay fixed or lies in the room
    // outside the stretches (where the first steps' values are never used).
    auto step = [&](int s, auto edge, auto odd) __attribute__((always_inline)) {
        constexpr bool kEdge = decltype(edge)::value;
        constexpr bool kOdd = decltype(odd)::value;
        // From the last level down, so each level still finds the values of the
        // level below from the steps before.
#pragma GCC unroll 16
        for (int q = P; q >= 1; --q) {
            const int v = s - 2 * (q - 1);
            F xi;
            F right;
            if (q == 1) {
                Load(xi, At(in, l, s));
                Load(right, At(in, l, s + 1));
            } else {
                xi = kOdd ? b[q - 1] : a[q - 1];
                right = kOdd ? a[q - 1] : b[q - 1];
            }
            const F d = right - xi;
            F gi;
            Load(gi, At(g, l, kEdge && v < -kRoom ? -kRoom : v));
            F value = xi + tenth * (gi * d - gi * dprev[q - 1]);
            if constexpr (kEdge) {
                const I pos = lane + v;
                const I live = (pos >= 0) & (pos < l.count);
                value = live ? value : xi;
            }
            dprev[q - 1] = d;
            if (q < P)
                (kOdd ? b[q] : a[q]) = value;
            else if (!kEdge || (v >= 0 && v < l.length))
                Store(At(out, l, v), value);
        }
    };
    auto pair = [&](int s, auto edge) __attribute__((always_inline)) {
        step(s, edge, std::false_type{});
        step(s + 1, edge, std::true_type{});
    };
    // Steps two at a time: the edges, the inner steps, the edges.
    const int lastLength = l.count - (W - 1) * l.length;
    const int end = l.length + 2 * P - 3;
    int s = start;
    for (; s < 2 * P - 2; s += 2) pair(s, std::true_type{});
    for (; s + 1 < lastLength; s += 2) pair(s, std::false_type{});
    for (; s <= end; s += 2) pair(s, std::true_type{});
}

}  // namespace vexa::lanes
