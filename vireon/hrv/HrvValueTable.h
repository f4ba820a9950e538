#pragma once
// The 60 values of an HrvResult as people read them: the name, the unit and the
// way each is written as text. The command line lists them with these names; the
// report pages and the spreadsheet take their units and formats from here.
#include <array>
#include <string>
#include <string_view>

#include "vireon/hrv/HrvResult.h"

namespace vireon {

// How a value is written as text.
enum class HrvTextFormat {
    TwoDecimals,  // "%2.2f"
    WholeNumber,  // the float truncated toward zero, "%d" (powers, the histogram tables)
    Integer,      // value 59, held as an integer, "%d"
};

struct HrvValueInfo {
    int index;              // place in HrvResult (59 is N)
    std::string_view name;  // as `vireon-cli hrv` lists it
    std::string_view unit;  // UTF-8; empty when the value has none
    HrvTextFormat format;
};

inline constexpr int kHrvValueCount = 60;

inline constexpr std::array<HrvValueInfo, kHrvValueCount> kHrvValues = [] {
    using F = HrvTextFormat;
    constexpr std::string_view kMs = "ms", kMs2 = "ms²", kNu = "nu", kPercent = "%", kBpm = "bpm", kNone = "";
    return std::array<HrvValueInfo, kHrvValueCount>{{
        {0, "Mean", kMs, F::TwoDecimals},
        {1, "SDNN", kMs, F::TwoDecimals},
        {2, "RMSSD", kMs, F::TwoDecimals},
        {3, "NN50", kNone, F::TwoDecimals},
        {4, "pNN50", kPercent, F::TwoDecimals},
        {5, "SD1", kMs, F::TwoDecimals},
        {6, "SD2", kMs, F::TwoDecimals},
        {7, "SD1/SD2", kNone, F::TwoDecimals},
        {8, "SDSD", kMs, F::TwoDecimals},
        {9, "FFT total", kMs2, F::WholeNumber},
        {10, "FFT VLF", kMs2, F::WholeNumber},
        {11, "FFT LF", kMs2, F::WholeNumber},
        {12, "FFT HF", kMs2, F::WholeNumber},
        {13, "FFT LF nu", kNu, F::TwoDecimals},
        {14, "FFT HF nu", kNu, F::TwoDecimals},
        {15, "FFT LF/HF", kNone, F::TwoDecimals},
        {16, "AR total", kMs2, F::WholeNumber},
        {17, "AR VLF", kMs2, F::WholeNumber},
        {18, "AR LF", kMs2, F::WholeNumber},
        {19, "AR HF", kMs2, F::WholeNumber},
        {20, "AR LF nu", kNu, F::TwoDecimals},
        {21, "AR HF nu", kNu, F::TwoDecimals},
        {22, "AR LF/HF", kNone, F::TwoDecimals},
        {23, "reserved", kNone, F::TwoDecimals},
        {24, "SDNN detrend", kMs, F::TwoDecimals},
        {25, "RMSSD detrend", kMs, F::TwoDecimals},
        {26, "NN50 detrend", kNone, F::TwoDecimals},
        {27, "pNN50 detrend", kPercent, F::TwoDecimals},
        {28, "SD1 detrend", kMs, F::TwoDecimals},
        {29, "SD2 detrend", kMs, F::TwoDecimals},
        {30, "SD1/SD2 detrend", kNone, F::TwoDecimals},
        {31, "SDSD detrend", kMs, F::TwoDecimals},
        {32, "FFT total detrend", kMs2, F::WholeNumber},
        {33, "FFT VLF detrend", kMs2, F::WholeNumber},
        {34, "FFT LF detrend", kMs2, F::WholeNumber},
        {35, "FFT HF detrend", kMs2, F::WholeNumber},
        {36, "FFT LF nu detrend", kNu, F::TwoDecimals},
        {37, "FFT HF nu detrend", kNu, F::TwoDecimals},
        {38, "FFT LF/HF detrend", kNone, F::TwoDecimals},
        {39, "AR total detrend", kMs2, F::WholeNumber},
        {40, "AR VLF detrend", kMs2, F::WholeNumber},
        {41, "AR LF detrend", kMs2, F::WholeNumber},
        {42, "AR HF detrend", kMs2, F::WholeNumber},
        {43, "AR LF nu detrend", kNu, F::TwoDecimals},
        {44, "AR HF nu detrend", kNu, F::TwoDecimals},
        {45, "AR LF/HF detrend", kNone, F::TwoDecimals},
        {46, "longest NN", kMs, F::WholeNumber},
        {47, "shortest NN", kMs, F::WholeNumber},
        {48, "Mean", kMs, F::WholeNumber},
        {49, "SDNN", kMs, F::WholeNumber},
        {50, "highest HR", kBpm, F::WholeNumber},
        {51, "lowest HR", kBpm, F::WholeNumber},
        {52, "mean HR", kBpm, F::WholeNumber},
        {53, "SD HR", kBpm, F::WholeNumber},
        {54, "reserved", kNone, F::TwoDecimals},
        {55, "reserved", kNone, F::TwoDecimals},
        {56, "reserved", kNone, F::TwoDecimals},
        {57, "reserved", kNone, F::TwoDecimals},
        {58, "spectrum maximum", "ms²/Hz", F::TwoDecimals},
        {59, "N", kNone, F::Integer},
    }};
}();

static_assert(
    [] {
        for (int i = 0; i < kHrvValueCount; ++i)
            if (kHrvValues[i].index != i) return false;
        return true;
    }(),
    "every value sits at its own index");
static_assert(kHrvValues[hrv_index::SpectrumMaximum].name == "spectrum maximum");

// Value `index` (0..59) of a result as a number; 59 is N.
double HrvValue(const HrvResult& result, int index);

// Value `index` (0..59) written in its text format. A value too large for "%d"
// is written at the end of the 32-bit range, and one that is not a number as 0.
std::string HrvValueText(const HrvResult& result, int index);

}  // namespace vireon
