#pragma once
// Small builders and checks shared by the engine tests: an entry over owned
// interval arrays, and a check that every value of a result is finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/RecordEntry.h"

namespace vireon::testing {

// Owns the arrays an entry points to, as the pipeline does.
struct EntryFixture {
    std::vector<int32_t> intervals;
    std::vector<int32_t> types;
    std::vector<int32_t> trend;
    RecordEntry entry;

    EntryFixture(std::vector<int32_t> iv, std::vector<int32_t> ty,
                 AnalysisConfig config = DefaultAnalysisConfig(), int32_t firstBeat = 0)
        : intervals(std::move(iv)), types(std::move(ty)) {
        entry.config = config;
        entry.firstBeat = firstBeat;
        Bind();
    }
    void Bind() {
        entry.pIntervals = intervals.data();
        entry.pIntervalTypes = types.data();
        entry.pTrend = trend.empty() ? nullptr : trend.data();
        entry.trendCount = static_cast<int32_t>(trend.size());
        entry.intervalCount = static_cast<int32_t>(intervals.size());
    }
};

inline std::vector<int32_t> Repeat(int32_t value, size_t count) { return std::vector<int32_t>(count, value); }

inline AnalysisConfig ConfigWith(int method, int lamda = 200, int arOrder = 16) {
    AnalysisConfig c = DefaultAnalysisConfig();
    c.Method = method;
    c.Lamda = lamda;
    c.AROrder = arOrder;
    return c;
}

// Values 0..58 of a result are all finite; the failure names every one that is not.
inline ::testing::AssertionResult AllFinite(const HrvResult& r) {
    std::string bad;
    for (int i = 0; i < 59; ++i)
        if (!std::isfinite(r.value[i]))
            bad += " " + std::to_string(i) + " (" + std::to_string(r.value[i]) + ")";
    if (bad.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "values not finite:" << bad;
}

}  // namespace vireon::testing
