#include "vireon/hrv/HrvValueTable.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vireon {

namespace {
// The float truncated toward zero, held inside the 32-bit range.
int32_t Truncated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

double HrvValue(const HrvResult& result, int index) {
    if (index == kHrvValueCount - 1) return static_cast<double>(result.N);
    return static_cast<double>(result.value[index]);
}

std::string HrvValueText(const HrvResult& result, int index) {
    char text[64];
    switch (kHrvValues[index].format) {
        case HrvTextFormat::TwoDecimals:
            std::snprintf(text, sizeof text, "%2.2f", HrvValue(result, index));
            break;
        case HrvTextFormat::WholeNumber:
            std::snprintf(text, sizeof text, "%d", Truncated(HrvValue(result, index)));
            break;
        case HrvTextFormat::Integer:
            std::snprintf(text, sizeof text, "%d", result.N);
            break;
    }
    return text;
}

}  // namespace vireon
