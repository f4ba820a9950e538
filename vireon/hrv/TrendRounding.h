#pragma once
// The trend is held as whole milliseconds: the integer part of (T + 0.5), passed
// here already with the half added. A value outside the 32-bit range (only
// reachable from a damaged input) is clamped, and one that is not a number is 0.
#include <cmath>
#include <cstdint>

namespace vireon {

inline int32_t TrendValue(double halfUp) {
    if (std::isnan(halfUp)) return 0;
    if (halfUp >= 2147483647.0) return INT32_MAX;
    if (halfUp <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(halfUp);  // integer part, toward zero
}

}  // namespace vireon
