#pragma once
// Small signal routines shared by the detection and classification stages.
namespace vexa {

class Workspace;

// Minimum / maximum of count values; 10000 / -10000 when count is 0.
float WindowMin(const float* v, int count);
float WindowMax(const float* v, int count);

// out[i] = WindowMin(x + i - half, 2*half + 1) for i = first..last, and the
// same for WindowMax: exactly those results (the leftmost extreme, NaN skipped),
// computed with a fixed number of comparisons per sample.
void WindowMinRange(const float* x, float* out, int first, int last, int half);
void WindowMaxRange(const float* x, float* out, int first, int last, int half);

// Flat opening / closing of x[0..n-1] with an element of 2w+1 samples, written
// to out[w..n-w-2]; other entries of out are left as they are. The second pass
// reads only entries its first pass computed. Returns false when the work
// buffer cannot be allocated (out is then untouched).
bool MorphOpen(const float* x, float* out, int n, int w, Workspace* workspace = nullptr);
bool MorphClose(const float* x, float* out, int n, int w, Workspace* workspace = nullptr);

// Signed squared correlation of two sequences, NaN when either is constant.
float CorrelationCoefficient(const float* a, const float* b, int count);

// The 14-tap beat-shape transform of a 150-sample window.
void WaveletTransform(const float* in, float* out);

// The constants of ReproducibleExp, shared with its vectorised copies so that
// every path evaluates the same polynomial: x = k ln2 + r with ln 2 split so that
// k * kExpLn2Hi is exact, then a Taylor series of degree 13 by Horner.
inline constexpr double kExpLn2Hi = 6.93147180369123816490e-01;
inline constexpr double kExpLn2Lo = 1.90821492927058770002e-10;
inline constexpr double kExpInvLn2 = 1.44269504088896338700e+00;
inline constexpr double kExpInvFactorial[14] = {1.0,
                                                1.0,
                                                1.0 / 2,
                                                1.0 / 6,
                                                1.0 / 24,
                                                1.0 / 120,
                                                1.0 / 720,
                                                1.0 / 5040,
                                                1.0 / 40320,
                                                1.0 / 362880,
                                                1.0 / 3628800,
                                                1.0 / 39916800,
                                                1.0 / 479001600,
                                                1.0 / 6227020800.0};

// e^x in double precision by our own arithmetic, so results do not depend on
// the C library's implementation or the machine's instruction set.
double ReproducibleExp(double x);

}  // namespace vexa
