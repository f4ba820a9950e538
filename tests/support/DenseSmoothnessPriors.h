#pragma once
// Dense reference solutions of the smoothness-priors system (I + lambda^2 D^T D) x = z,
// D the (n-2) x n second-difference matrix: Crout LU with partial pivoting and
// implicit row scaling, then either the whole inverse (one solve per unit vector)
// or one solve. O(n^3) time and n x n memory: for tests and benchmarks only.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vireon::testing {

template <typename T>
struct DenseLu {
    size_t n = 0;
    std::vector<T> a;  // row-major LU factors
    std::vector<size_t> index;
    bool singular = false;

    T& at(size_t i, size_t j) { return a[i * n + j]; }

    explicit DenseLu(std::vector<T> matrix, size_t size) : n(size), a(std::move(matrix)), index(size) {
        std::vector<T> scale(n);
        for (size_t i = 0; i < n; ++i) {
            T big = 0;
            for (size_t j = 0; j < n; ++j) big = std::max(big, static_cast<T>(std::fabs(at(i, j))));
            if (big == 0) singular = true;
            scale[i] = big == 0 ? T(1) : T(1) / big;
        }
        for (size_t j = 0; j < n; ++j) {
            for (size_t i = 0; i < j; ++i) {
                T sum = at(i, j);
                for (size_t k = 0; k < i; ++k) sum -= at(i, k) * at(k, j);
                at(i, j) = sum;
            }
            T big = 0;
            size_t imax = j;
            for (size_t i = j; i < n; ++i) {
                T sum = at(i, j);
                for (size_t k = 0; k < j; ++k) sum -= at(i, k) * at(k, j);
                at(i, j) = sum;
                const T dum = scale[i] * static_cast<T>(std::fabs(sum));
                if (dum >= big) {
                    big = dum;
                    imax = i;
                }
            }
            if (j != imax) {
                for (size_t k = 0; k < n; ++k) std::swap(at(imax, k), at(j, k));
                scale[imax] = scale[j];
            }
            index[j] = imax;
            if (at(j, j) == 0) at(j, j) = T(1e-20);
            if (j + 1 < n) {
                const T dum = T(1) / at(j, j);
                for (size_t i = j + 1; i < n; ++i) at(i, j) *= dum;
            }
        }
    }

    // Solves in place.
    void Solve(std::vector<T>& b) {
        size_t ii = 0;
        bool started = false;
        for (size_t i = 0; i < n; ++i) {
            const size_t ip = index[i];
            T sum = b[ip];
            b[ip] = b[i];
            if (started) {
                for (size_t j = ii; j < i; ++j) sum -= at(i, j) * b[j];
            } else if (sum != 0) {
                started = true;
                ii = i;
            }
            b[i] = sum;
        }
        for (size_t i = n; i-- > 0;) {
            T sum = b[i];
            for (size_t j = i + 1; j < n; ++j) sum -= at(i, j) * b[j];
            b[i] = sum / at(i, i);
        }
    }
};

template <typename T>
std::vector<T> DenseSmoothnessPriorsMatrix(size_t n, T lambda) {
    std::vector<T> a(n * n, T(0));
    const T l2 = lambda * lambda;
    // D^T D by its definition: sum over the rows of D of the outer products.
    const T row[3] = {1, -2, 1};
    for (size_t j = 0; j + 2 < n; ++j)
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) a[(j + p) * n + (j + q)] += l2 * row[p] * row[q];
    for (size_t i = 0; i < n; ++i) a[i * n + i] += T(1);
    return a;
}

// The trend before rounding, by Gaussian elimination with scaled partial pivoting
// on the full matrix and one right-hand side. Rows whose multiplier is exactly 0
// are passed over (subtracting 0 times a row changes nothing), which keeps a
// sweep over many systems quick while every pivot search and row operation still
// runs over the whole matrix.
template <typename T>
std::vector<T> DenseSmoothnessPriorsSolve(const std::vector<float>& z, T lambda) {
    const size_t n = z.size();
    std::vector<T> a = DenseSmoothnessPriorsMatrix<T>(n, lambda);
    std::vector<T> b(z.begin(), z.end());
    std::vector<T> scale(n);
    for (size_t i = 0; i < n; ++i) {
        T big = 0;
        for (size_t j = 0; j < n; ++j) big = std::max(big, static_cast<T>(std::fabs(a[i * n + j])));
        scale[i] = big == 0 ? T(1) : T(1) / big;
    }
    for (size_t j = 0; j < n; ++j) {
        size_t pivot = j;
        T big = -1;
        for (size_t i = j; i < n; ++i) {
            const T v = scale[i] * static_cast<T>(std::fabs(a[i * n + j]));
            if (v > big) big = v, pivot = i;
        }
        if (pivot != j) {
            for (size_t k = 0; k < n; ++k) std::swap(a[pivot * n + k], a[j * n + k]);
            std::swap(b[pivot], b[j]);
            std::swap(scale[pivot], scale[j]);
        }
        const T d = a[j * n + j];
        for (size_t i = j + 1; i < n; ++i) {
            const T f = a[i * n + j] / d;
            if (f == 0) continue;
            for (size_t k = j; k < n; ++k) a[i * n + k] -= f * a[j * n + k];
            b[i] -= f * b[j];
        }
    }
    std::vector<T> x(n);
    for (size_t i = n; i-- > 0;) {
        T sum = b[i];
        for (size_t k = i + 1; k < n; ++k) sum -= a[i * n + k] * x[k];
        x[i] = sum / a[i * n + i];
    }
    return x;
}

// The trend before rounding, through the whole inverse: A^-1 column by column,
// then A^-1 z.
template <typename T>
std::vector<T> DenseSmoothnessPriorsInverse(const std::vector<float>& z, T lambda) {
    const size_t n = z.size();
    DenseLu<T> lu(DenseSmoothnessPriorsMatrix<T>(n, lambda), n);
    std::vector<T> inverse(n * n);
    std::vector<T> column(n);
    for (size_t c = 0; c < n; ++c) {
        std::fill(column.begin(), column.end(), T(0));
        column[c] = T(1);
        lu.Solve(column);
        for (size_t r = 0; r < n; ++r) inverse[r * n + c] = column[r];
    }
    std::vector<T> x(n, T(0));
    for (size_t r = 0; r < n; ++r) {
        T sum = 0;
        for (size_t k = 0; k < n; ++k) sum += inverse[r * n + k] * static_cast<T>(z[k]);
        x[r] = sum;
    }
    return x;
}

}  // namespace vireon::testing
