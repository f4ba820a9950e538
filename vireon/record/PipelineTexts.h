#pragma once
// The list texts of a new record, made from its raw file header and its position
// in the download list.
#include <string>

#include "vireon/record/RawRecordFile.h"

namespace vireon {

// A header float as an integer, truncated toward zero; NaN gives 0 and values
// beyond the 32-bit range are clamped, so any file content is safe.
int32_t HeaderInt(float value);

// The ST text: q = (stLevel - 655) * 10; 9.99 when q is +-6550; otherwise
// v = (q * 61) / divisor in integers (truncated toward zero), divisor 600 when
// scaleCode is 3380 and 400 otherwise, shown as v / 100 with two decimals.
std::string StText(float stLevel, float scaleCode);

struct RecordTexts {
    std::string filename;  // YYYYMMDD_HHMM_NN, NN = list position + 1
    std::string date;      // YYYY/MM/DD
    std::string time;      // HH:MM
    std::string hr;
    std::string st;
    std::string sdnn;
};

RecordTexts MakeRecordTexts(const RawRecordHeader& header, int listIndex);

}  // namespace vireon
