// Every lambda the settings allow (1 to 500) on every real recording: about 6,000
// dense O(n^3) solves, so this runs as a long test, once, outside the sanitizers.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/hrv/SmoothnessPriorsSweep.h"

namespace vireon {
namespace {

TEST(SmoothnessPriorsSweep, BandedAgreesWithDenseOnRealRecordingsForLambda1To500) {
    std::vector<int> lambdas(500);
    std::iota(lambdas.begin(), lambdas.end(), 1);
    testing::ExpectBandedAgreesWithDense(lambdas);
}

}  // namespace
}  // namespace vireon
