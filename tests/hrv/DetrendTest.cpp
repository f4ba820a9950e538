#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/hrv/EngineTestSupport.h"
#include "tests/hrv/SmoothnessPriorsSweep.h"
#include "tests/support/RefSeries.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/BandedSolver.h"
#include "vireon/hrv/TrendRounding.h"

namespace vireon {
namespace {

// The trend rounding of the engine: integer part of (T + 0.5).
int32_t Rounded(double t) { return TrendValue(t + 0.5); }

TEST(PolynomialDetrend, LineIsRemovedCompletelyByBothOrders) {
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        std::vector<float> z(375);
        for (size_t i = 0; i < z.size(); ++i) z[i] = 700.0f + 2.0f * static_cast<float>(i);
        CHrvEngine engine;
        engine.PolynomialDetrend(z, order);
        ASSERT_EQ(engine.Trend().size(), z.size());
        for (size_t i = 0; i < z.size(); ++i) {
            EXPECT_EQ(engine.Trend()[i], 700 + 2 * static_cast<int32_t>(i)) << i;
            EXPECT_EQ(z[i], 0.0f) << i;
        }
    }
}

TEST(PolynomialDetrend, ParabolaIsRemovedBySecondOrder) {
    std::vector<float> z(120);
    for (size_t i = 0; i < z.size(); ++i) {
        const float x = static_cast<float>(i) - 60.0f;
        z[i] = 750.0f + 0.05f * x * x - x;
    }
    std::vector<float> original = z;
    CHrvEngine engine;
    engine.PolynomialDetrend(z, 2);
    for (size_t i = 0; i < z.size(); ++i) {
        EXPECT_EQ(engine.Trend()[i], Rounded(original[i])) << i;
        EXPECT_LE(std::fabs(z[i]), 0.5f) << i;
    }
}

TEST(PolynomialDetrend, FirstOrderIsTheLeastSquaresLineOfARealSeries) {
    const auto s = testing::LoadRefSeries(std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-119-000.ref");
    ASSERT_GT(s.intervals.size(), 50u);
    const size_t n = s.intervals.size();
    std::vector<float> z(n);
    for (size_t i = 0; i < n; ++i) z[i] = 4.0f * static_cast<float>(s.intervals[i]);
    // Least-squares line in double.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) sx += i, sy += z[i], sxx += double(i) * i, sxy += double(i) * z[i];
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    CHrvEngine engine;
    engine.PolynomialDetrend(z, 1);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(engine.Trend()[i], intercept + slope * i, 0.5 + 1e-3) << i;
}

TEST(TrendRounding, HalvesGoUpward) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {{812.5, 813},
                          {812.49, 812},
                          {812.0, 812},
                          {799.999, 800},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {1e12, INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(Rounded(c.value), c.expected) << c.value;

    // Through a polynomial fit of a constant series.
    for (const Case c : {Case{812.5, 813}, Case{812.49, 812}}) {
        std::vector<float> z(50, static_cast<float>(c.value));
        CHrvEngine engine;
        engine.PolynomialDetrend(z, 1);
        for (int32_t t : engine.Trend()) ASSERT_EQ(t, c.expected) << c.value;
    }
}

TEST(SmoothnessPriors, ConstantSeriesIsReducedToZerosForEveryLambda) {
    for (int n : {50, 375}) {
        for (int lambda = 1; lambda <= 500; ++lambda) {
            std::vector<float> z(static_cast<size_t>(n), 800.0f);
            CollectingReporter reporter;
            CHrvEngine engine(reporter);
            engine.SmoothnessPriorsDetrend(z, static_cast<float>(lambda));
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(engine.Trend()[i], 800) << "n " << n << " lambda " << lambda << " i " << i;
                ASSERT_EQ(z[i], 0.0f);
            }
            ASSERT_TRUE(reporter.Empty());
        }
    }
}

TEST(SmoothnessPriors, SinglePrecisionDenseSolveMissesTheConstantSeries) {
    // Why the solve is in double precision: the same dense solve in single
    // precision gives back a constant series with a visibly wrong trend.
    std::vector<float> z(375, 800.0f);
    const auto x = testing::DenseSmoothnessPriorsInverse<float>(z, 200.0f);
    int wrong = 0;
    for (float v : x) wrong += Rounded(v) != 800;
    EXPECT_GT(wrong, 0);
}

TEST(SmoothnessPriors, LinesAreKeptWholeAndSmallLambdaFollowsTheSeries) {
    // D annihilates lines too, so a line is its own trend for every lambda.
    std::vector<float> line(200);
    for (size_t i = 0; i < line.size(); ++i) line[i] = 650.0f + 3.0f * static_cast<float>(i);
    CHrvEngine engine;
    std::vector<float> z = line;
    engine.SmoothnessPriorsDetrend(z, 500.0f);
    for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(engine.Trend()[i], static_cast<int32_t>(line[i]));

    // A stiffer trend leaves more of an oscillation in the residual.
    std::vector<float> wave(200);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 800.0f + 40.0f * std::sin(0.5f * static_cast<float>(i));
    double energy[2] = {};
    const float lambdas[2] = {1.0f, 300.0f};
    for (int k = 0; k < 2; ++k) {
        std::vector<float> w = wave;
        engine.SmoothnessPriorsDetrend(w, lambdas[k]);
        for (float v : w) energy[k] += double(v) * v;
    }
    EXPECT_LT(energy[0], energy[1]);
}

TEST(SmoothnessPriors, SingularSystemIsReportedAndTheFitGoesOn) {
    std::vector<float> z(60, 800.0f);
    CollectingReporter reporter;
    CHrvEngine engine(reporter);
    engine.SmoothnessPriorsDetrend(z, std::numeric_limits<float>::quiet_NaN());
    const auto reports = reporter.Entries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Singular matrix");
    EXPECT_EQ(engine.Trend().size(), z.size());
}

TEST(SmoothnessPriors, BandedMatrixEqualsTheDenseDefinition) {
    for (int n : {1, 2, 3, 4, 5, 9, 50}) {
        const auto dense = testing::DenseSmoothnessPriorsMatrix<double>(static_cast<size_t>(n), 7.0);
        const Pentadiagonal band = SmoothnessPriorsMatrix(n, 7.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int d = std::abs(i - j);
                const int lo = std::min(i, j);
                const double expected = dense[static_cast<size_t>(i) * n + j];
                const double got = d == 0   ? band.diag[lo]
                                   : d == 1 ? band.upper1[lo]
                                   : d == 2 ? band.upper2[lo]
                                            : 0.0;
                ASSERT_EQ(got, expected) << "n " << n << " at " << i << "," << j;
            }
    }
}

// The banded solve against the dense reference at the settings dialog's two ends,
// its start value and one small value; every lambda from 1 to 500 is compared by
// the long test of SmoothnessPriorsSweepLong.cpp.
TEST(SmoothnessPriors, BandedAgreesWithDenseOnRealRecordings) {
    const int lambdas[] = {1, 2, 10, 200, 499, 500};
    testing::ExpectBandedAgreesWithDense(lambdas);
}

// The same against the whole dense inverse (LU by Crout's method, one solve per unit
// vector, then A^-1 z), at the settings dialog's start value and its two ends.
TEST(SmoothnessPriors, BandedAgreesWithTheDenseInverseOnRealRecordings) {
    const auto all = testing::LoadAllRefSeries(VIREON_TEST_DATA);
    ASSERT_EQ(all.size(), 12u);
    for (const auto& s : all) {
        const size_t n = s.intervals.size();
        std::vector<float> series(n);
        for (size_t i = 0; i < n; ++i) series[i] = 4.0f * static_cast<float>(s.intervals[i]);
        for (int lambda : {1, 200, 500}) {
            const auto dense =
                testing::DenseSmoothnessPriorsInverse<double>(series, static_cast<double>(lambda));
            std::vector<float> z = series;
            CHrvEngine engine;
            engine.SmoothnessPriorsDetrend(z, static_cast<float>(lambda));
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(engine.Trend()[i], Rounded(dense[i]))
                    << s.name << " lambda " << lambda << " i " << i;
        }
    }
}

}  // namespace
}  // namespace vireon
