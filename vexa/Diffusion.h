#pragma once
// Pieces of the edge-preserving smoothing, exposed for tests.
namespace vexa {

// Contrast scale kappa from the residuals residual[first..last]; total is the
// full signal length the 90 % share is taken of.
float ContrastScale(const float* residual, int first, int last, int total);

// One diffusion pass: dst[i] = src[i] + 0.1*(g[i]*(src[i+1]-src[i]) - g[i]*(src[i]-src[i-1]))
// for i = first..last. src and dst must not overlap.
void DiffusionStep(const float* src, float* dst, const float* g, int first, int last);

}  // namespace vexa
