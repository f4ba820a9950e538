// Detrending of the RR series: least-squares polynomials and smoothness priors.
#include <climits>
#include <cmath>
#include <vector>

#include "vireon/common/MessageCaptions.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/BandedSolver.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/TrendRounding.h"

namespace vireon {

namespace {
// Value of the polynomial with power-basis coefficients c[0..order] at x.
float EvalPower(const float* c, int order, float x) {
    float value = 0.0f;
    float xp = 1.0f;
    for (int j = 0; j <= order; ++j) {
        value += c[j] * xp;
        xp *= x;
    }
    return value;
}
}  // namespace

void CHrvEngine::PolynomialDetrend(std::span<float> z, int order) {
    const int n = static_cast<int>(z.size());
    trend_.assign(z.size(), 0);
    if (n == 0) return;
    if (order < 1) order = 1;
    if (order > 2) order = 2;
    poly_ = PolynomialWorkspace{};
    poly_.order = order;
    poly_.count = n;
    BuildOrthogonalBasis(n, order);
    FitPowerCoefficients(z, order);

    // Trend in whole milliseconds, halves upward.
    for (int i = 0; i < n; ++i) {
        const float t = EvalPower(poly_.power, order, static_cast<float>(i));
        trend_[i] = TrendValue(static_cast<double>(t + 0.5f));
        z[i] -= static_cast<float>(trend_[i]);
    }
}

void CHrvEngine::BuildOrthogonalBasis(int n, int order) {
    // Abscissae are the indexes; P0 = 1, P1 = x - mean(x).
    float sumX = 0.0f;
    for (int i = 0; i < n; ++i) sumX += static_cast<float>(i);
    const float meanX = sumX / static_cast<float>(n);
    poly_.basis[0][0] = 1.0f;
    poly_.norm[0] = static_cast<float>(n);
    poly_.basis[1][0] = -meanX;
    poly_.basis[1][1] = 1.0f;
    float norm1 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float p1 = EvalPower(poly_.basis[1], 1, static_cast<float>(i));
        norm1 += p1 * p1;
    }
    poly_.norm[1] = norm1;
    if (order < 2) return;

    // One recurrence step for the parabola: P2 = (x - alpha1) P1 - beta1 P0.
    float sxp1p1 = 0.0f;
    float sxp1p0 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i);
        const float p1 = EvalPower(poly_.basis[1], 1, x);
        sxp1p1 += x * p1 * p1;
        sxp1p0 += x * p1 * 1.0f;
    }
    poly_.alpha[1] = sxp1p1 / poly_.norm[1];
    poly_.beta[1] = sxp1p0 / poly_.norm[0];
    const float* p1 = poly_.basis[1];
    float* p2 = poly_.basis[2];
    // (x - alpha1) * P1: shift up by one power, minus alpha1 times P1.
    for (int j = 0; j <= 2; ++j) {
        const float shifted = j >= 1 ? p1[j - 1] : 0.0f;
        const float own = j <= 1 ? p1[j] : 0.0f;
        p2[j] = shifted - poly_.alpha[1] * own;
    }
    p2[0] -= poly_.beta[1] * poly_.basis[0][0];
    float norm2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float v = EvalPower(p2, 2, static_cast<float>(i));
        norm2 += v * v;
    }
    poly_.norm[2] = norm2;
}

void CHrvEngine::FitPowerCoefficients(std::span<const float> z, int order) {
    const int n = static_cast<int>(z.size());
    // Projections a_k = sum z P_k / sum P_k^2.
    for (int k = 0; k <= order; ++k) {
        float s = 0.0f;
        for (int i = 0; i < n; ++i) s += z[i] * EvalPower(poly_.basis[k], k, static_cast<float>(i));
        poly_.projection[k] = poly_.norm[k] != 0.0f ? s / poly_.norm[k] : 0.0f;
    }
    // Power-basis coefficients of the fit.
    for (int j = 0; j <= order; ++j) {
        float c = 0.0f;
        for (int k = 0; k <= order; ++k) c += poly_.projection[k] * poly_.basis[k][j];
        poly_.power[j] = c;
    }
}

void CHrvEngine::SmoothnessPriorsDetrend(std::span<float> z, float lambda) {
    const int n = static_cast<int>(z.size());
    trend_.assign(z.size(), 0);
    // (I + lambda^2 D^T D) trend = z, solved within the band in double precision:
    // the system's condition number grows as 16 lambda^2, too much for single
    // precision to give whole milliseconds back.
    const Pentadiagonal a = SmoothnessPriorsMatrix(n, static_cast<double>(lambda));
    std::vector<double> b(z.begin(), z.end());
    std::vector<double> x(z.size());
    if (!SolvePentadiagonal(a, b, x))
        reporter_->Report(kCaptionProgram, "Singular matrix", ReportIcon::Warning);
    for (int i = 0; i < n; ++i) {
        trend_[i] = TrendValue(x[i] + 0.5);
        z[i] -= static_cast<float>(trend_[i]);
    }
}

}  // namespace vireon
