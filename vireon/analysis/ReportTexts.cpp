#include "vireon/analysis/ReportTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "vireon/hrv/HrvValueTable.h"

namespace vireon {

TableUnit TableUnitOf(int index) {
    constexpr std::string_view kSquare = "²";
    std::string_view unit = kHrvValues[index].unit;
    if (unit.ends_with(kSquare)) return {unit.substr(0, unit.size() - kSquare.size()), true};
    return {unit, false};
}

std::string TableValueText(const HrvResult& result, int index, bool whole) {
    if (!whole) return HrvValueText(result, index);
    const double v = HrvValue(result, index);
    int32_t truncated = 0;
    if (std::isnan(v))
        truncated = 0;
    else if (v >= 2147483647.0)
        truncated = INT32_MAX;
    else if (v <= -2147483648.0)
        truncated = INT32_MIN;
    else
        truncated = static_cast<int32_t>(v);
    return std::to_string(truncated);
}

std::string DetrendMethodText(const AnalysisConfig& config) {
    switch (config.Method) {
        case 0:
            return "first order polynomial";
        case 1:
            return "second order polynomial";
        default:
            return "smoothn priors ( Lamda = " + std::to_string(config.Lamda) + "  )";
    }
}

std::string BandLimitsText(float lower, float upper) {
    char text[96];
    std::snprintf(text, sizeof text, "%2.2f  ~  %2.2f", static_cast<double>(lower),
                  static_cast<double>(upper));
    return text;
}

}  // namespace vireon
