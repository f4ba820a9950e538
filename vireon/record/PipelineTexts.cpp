#include "vireon/record/PipelineTexts.h"

#include <cmath>
#include <cstdio>

#include "vireon/common/TextHelpers.h"

namespace vireon {

int32_t HeaderInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string StText(float stLevel, float scaleCode) {
    const int64_t q = (static_cast<int64_t>(HeaderInt(stLevel)) - 655) * 10;
    if (q == 6550 || q == -6550) return FloatText(9.99f);
    const int64_t divisor = HeaderInt(scaleCode) == 3380 ? 600 : 400;
    const int64_t v = (q * 61) / divisor;  // integer division truncates toward zero
    // v / 100 with two decimals, made from the integer so no rounding can creep in.
    char text[32];
    const int64_t magnitude = v < 0 ? -v : v;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
    return text;
}

RecordTexts MakeRecordTexts(const RawRecordHeader& h, int listIndex) {
    const long long year = static_cast<long long>(HeaderInt(h.year)) + 2000;
    const int month = HeaderInt(h.month);
    const int day = HeaderInt(h.day);
    const int hour = HeaderInt(h.hour);
    const int minute = HeaderInt(h.minute);
    char buffer[96];
    RecordTexts t;
    std::snprintf(buffer, sizeof buffer, "%lld%.2d%.2d_%.2d%.2d_%.2d", year, month, day, hour, minute,
                  listIndex + 1);
    t.filename = buffer;
    std::snprintf(buffer, sizeof buffer, "%lld/%.2d/%.2d", year, month, day);
    t.date = buffer;
    std::snprintf(buffer, sizeof buffer, "%.2d:%.2d", hour, minute);
    t.time = buffer;
    t.hr = IntText(HeaderInt(h.heartRate));
    t.st = StText(h.stLevel, h.scaleCode);
    t.sdnn = IntText(HeaderInt(h.sdnn));
    return t;
}

}  // namespace vireon
