#pragma once
// Pieces of the edge-preserving smoothing, exposed for tests.
namespace vexa {

class Workspace;

// Contrast scale kappa from the residuals residual[first..last]; total is the
// full signal length the 90 % share is taken of.
float ContrastScale(const float* residual, int first, int last, int total);

// One diffusion pass: dst[i] = src[i] + 0.1*(g[i]*(src[i+1]-src[i]) - g[i]*(src[i]-src[i-1]))
// for i = first..last. src and dst must not overlap.
void DiffusionStep(const float* src, float* dst, const float* g, int first, int last);

// g[i] = e^(-(m[i]^2) / kappa2) for i = first..last, by ReproducibleExp.
void ConductionFromResidual(const float* m, float* g, float kappa2, int first, int last);

// `passes` diffusion passes over x[first..last], each from the result of the
// one before; the other entries of x are read but never written. t is scratch
// as long as x (its entries first-1..last+1 are overwritten). The passes take
// further scratch from the workspace (or the heap); without it they still give
// the same values, only slower.
void DiffusionPasses(float* x, float* t, const float* g, int first, int last, int passes,
                     Workspace* workspace = nullptr);

}  // namespace vexa
