#pragma once
// Natural cubic spline (second derivative 0 at both ends).
namespace vexa {

// Second derivatives y2 of the spline through (xs[k], ys[k]); work holds count
// values. Returns false for equal neighbouring positions or a zero pivot.
bool CubicSpline(const float* xs, const float* ys, float* y2, float* work, int count);

// Value at t of the spline; the knot interval is found by bisection and the
// end intervals' cubics extend beyond the knots. count must be at least 2.
float SplineValue(const float* xs, const float* ys, const float* y2, int count, float t);

// out[i] = SplineValue(..., i) for i = from..to-1 (from >= xs[0]), walking the
// knot intervals in order instead of bisecting for every sample. Knots must be
// strictly ascending; the values are exactly those of SplineValue.
void SplineFill(const float* xs, const float* ys, const float* y2, int count, int from, int to, float* out);

}  // namespace vexa
