#pragma once
// The banded double solve of the smoothness-priors detrending against the dense
// double reference, on the RR series of every real recording: the engine's
// rounded trends are the dense ones, and the unrounded banded solutions differ
// from them by less than 1e-6 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tests/support/DenseSmoothnessPriors.h"
#include "tests/support/RefSeries.h"
#include "vireon/hrv/BandedSolver.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/TrendRounding.h"

namespace vireon::testing {

inline void ExpectBandedAgreesWithDense(std::span<const int> lambdas) {
    const auto all = LoadAllRefSeries(VIREON_TEST_DATA);
    ASSERT_EQ(all.size(), 12u);
    long compared = 0;
    double worst = 0;  // largest difference of the unrounded trends
    for (const auto& s : all) {
        const size_t n = s.intervals.size();
        std::vector<float> series(n);
        for (size_t i = 0; i < n; ++i) series[i] = 4.0f * static_cast<float>(s.intervals[i]);
        for (int lambda : lambdas) {
            const auto dense = DenseSmoothnessPriorsSolve<double>(series, static_cast<double>(lambda));
            std::vector<float> z = series;
            CHrvEngine engine;
            engine.SmoothnessPriorsDetrend(z, static_cast<float>(lambda));
            std::vector<double> banded(n);
            SolvePentadiagonal(SmoothnessPriorsMatrix(static_cast<int>(n), lambda),
                               std::vector<double>(series.begin(), series.end()), banded);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(engine.Trend()[i], TrendValue(dense[i] + 0.5))
                    << s.name << " lambda " << lambda << " i " << i;
                worst = std::max(worst, std::fabs(banded[i] - dense[i]));
                ++compared;
            }
        }
    }
    ::testing::Test::RecordProperty("trendsCompared", static_cast<int>(compared));
    std::printf(
        "banded vs dense: %ld rounded trend values equal over 12 recordings, %zu lambdas from %d to %d; "
        "largest unrounded difference %.3g ms\n",
        compared, lambdas.size(), lambdas.front(), lambdas.back(), worst);
    EXPECT_LT(worst, 1e-6);
}

}  // namespace vireon::testing
