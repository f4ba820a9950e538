#pragma once
// Solver for symmetric positive definite pentadiagonal systems in double
// precision, by an LDL^T factorisation that keeps to the band (O(n) time and memory).
#include <span>
#include <vector>

namespace vireon {

struct Pentadiagonal {
    std::vector<double> diag;    // A[i][i], n values
    std::vector<double> upper1;  // A[i][i+1], n-1 values (n values kept, last unused)
    std::vector<double> upper2;  // A[i][i+2], n-2 values (n values kept, last two unused)
};

// I + lambda^2 * D^T D, D the (n-2) x n second-difference matrix.
Pentadiagonal SmoothnessPriorsMatrix(int n, double lambda);

// Solves A x = b; returns false when a row of A is all zero or a pivot is not
// positive (A is then singular or not positive definite). The solve goes on with
// a tiny pivot in that case, so x is always filled.
bool SolvePentadiagonal(const Pentadiagonal& a, std::span<const double> b, std::span<double> x);

}  // namespace vireon
