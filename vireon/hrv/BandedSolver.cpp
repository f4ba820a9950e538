#include "vireon/hrv/BandedSolver.h"

#include <cmath>

namespace vireon {

Pentadiagonal SmoothnessPriorsMatrix(int n, double lambda) {
    Pentadiagonal a;
    const size_t sz = n > 0 ? static_cast<size_t>(n) : 0;
    a.diag.assign(sz, 0.0);
    a.upper1.assign(sz, 0.0);
    a.upper2.assign(sz, 0.0);
    // D^T D summed row by row of D: row j is (1, -2, 1) at columns j, j+1, j+2.
    const double l2 = lambda * lambda;
    for (int j = 0; j + 2 < n; ++j) {
        a.diag[j] += l2 * 1.0;
        a.diag[j + 1] += l2 * 4.0;
        a.diag[j + 2] += l2 * 1.0;
        a.upper1[j] += l2 * -2.0;
        a.upper1[j + 1] += l2 * -2.0;
        a.upper2[j] += l2 * 1.0;
    }
    for (size_t i = 0; i < sz; ++i) a.diag[i] += 1.0;
    return a;
}

bool SolvePentadiagonal(const Pentadiagonal& a, std::span<const double> b, std::span<double> x) {
    const size_t n = a.diag.size();
    bool sound = true;
    // The coefficient of row i at column c, for |c - i| <= 2.
    auto at = [&](size_t i, size_t c) -> double {
        const size_t lo = i < c ? i : c;
        const size_t d = i < c ? c - i : i - c;
        return d == 0 ? a.diag[lo] : d == 1 ? a.upper1[lo] : a.upper2[lo];
    };
    for (size_t i = 0; i < n; ++i) {
        bool nonzero = false;
        for (size_t c = i >= 2 ? i - 2 : 0; c <= i + 2 && c < n; ++c) nonzero = nonzero || at(i, c) != 0.0;
        if (!nonzero) sound = false;
    }

    // A = L D L^T, L unit lower triangular with two sub-diagonals l1, l2.
    std::vector<double> d(n), l1(n, 0.0), l2(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (i >= 2) l2[i] = a.upper2[i - 2] / d[i - 2];
        if (i >= 1) {
            double v = a.upper1[i - 1];
            if (i >= 2) v -= l2[i] * d[i - 2] * l1[i - 1];
            l1[i] = v / d[i - 1];
        }
        double p = a.diag[i];
        if (i >= 1) p -= l1[i] * l1[i] * d[i - 1];
        if (i >= 2) p -= l2[i] * l2[i] * d[i - 2];
        if (!(p > 0.0) || !std::isfinite(p)) {
            sound = false;
            p = 1e-20;
        }
        d[i] = p;
    }
    // L w = b, then D v = w, then L^T x = v.
    for (size_t i = 0; i < n; ++i) {
        double w = b[i];
        if (i >= 1) w -= l1[i] * x[i - 1];
        if (i >= 2) w -= l2[i] * x[i - 2];
        x[i] = w;
    }
    for (size_t i = 0; i < n; ++i) x[i] /= d[i];
    for (size_t r = n; r-- > 0;) {
        double v = x[r];
        if (r + 1 < n) v -= l1[r + 1] * x[r + 1];
        if (r + 2 < n) v -= l2[r + 2] * x[r + 2];
        x[r] = v;
    }
    return sound;
}

}  // namespace vireon
