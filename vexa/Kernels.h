#pragma once
// The inner loops of the stages, built for plain x86-64, for AVX2 and for
// AVX-512. One choice per process picks the set: the widest the
// processor has, unless the environment variable VEXA_FORCE_BASELINE is set to
// 1. All sets give the same bits: every element sees the same IEEE operations
// in the same order, and nothing is contracted into fused multiply-adds.
#include <cstddef>

namespace vexa {

enum class KernelSet { Baseline, Avx2, Avx512 };

// The set in use; decided on the first call.
KernelSet ActiveKernels();

// Whether this processor can run the AVX2 set, the AVX-512 set.
bool CpuHasAvx2();
bool CpuHasAvx512();

// For tests: run with `set` from now on (Avx2 or Avx512 only when the
// processor has it; returns false and changes nothing otherwise).
bool UseKernels(KernelSet set);

// g[i] = (float)ReproducibleExp(-(m[i]*m[i]) / kappa2) for i = first..last.
void ConductionKernel(const float* m, float* g, float kappa2, int first, int last);

// out[i] = leftmost minimum (maximum) of {10000 (-10000)} and the non-NaN
// values of x[i-half..i+half], for i = first..last: the result of scanning the
// window in order with a strict comparison.
void WindowMinKernel(const float* x, float* out, int first, int last, int half);
void WindowMaxKernel(const float* x, float* out, int first, int last, int half);

// Floats of scratch DiffusionKernel takes for count = last-first+1 samples.
size_t DiffusionScratchFloats(int count);

// `passes` diffusion passes over x[first..last], see DiffusionPasses. scratch
// holds DiffusionScratchFloats(count) floats, or is null (the passes then run
// one after another over the whole signal, which is slower).
void DiffusionKernel(float* x, float* t, const float* g, int first, int last, int passes, float* scratch);

// Running mean of the last 30 values of s, summed in double from s[i] back.
void RunningMeanKernel(const float* s, float* e, int first, int last);

// x[j] = sum over k of c[k] * u[j-k], k = 0..25 in order, for j = 0..total-1.
void LowPassKernel(const float* u, const float* c, float* x, int total);

// The 14-tap beat-shape transform of a 150-sample window.
void WaveletKernel(const float* in, float* out);

// out[i] = the cubic between knots lo and lo+1 of a spline at t = i, for
// i = from..to-1 (see SplineValue).
void SplineSpanKernel(const float* xs, const float* ys, const float* y2, int lo, int from, int to,
                      float* out);

}  // namespace vexa
