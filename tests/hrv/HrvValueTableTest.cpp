// The table of the 60 HRV values: its blocks agree with each other and with the
// result's indexes, and each value is written in its text format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vireon/hrv/HrvValueTable.h"

namespace vireon {
namespace {

using namespace hrv_index;

TEST(HrvValueTable, DetrendedValuesMirrorTheRecordedOnes) {
    // Time domain: SDNN..SDSD (1..8) and their detrended forms (24..31).
    for (int k = 0; k < 8; ++k) {
        const HrvValueInfo& recorded = kHrvValues[SDNN + k];
        const HrvValueInfo& detrended = kHrvValues[SDNNDetrend + k];
        EXPECT_EQ(std::string(detrended.name), std::string(recorded.name) + " detrend");
        EXPECT_EQ(detrended.unit, recorded.unit) << recorded.name;
        EXPECT_EQ(detrended.format, recorded.format) << recorded.name;
    }
    // The four spectrum blocks of seven values.
    const struct {
        int block;
        std::string prefix, suffix;
    } blocks[] = {{FftRaw, "FFT ", ""},
                  {ArRaw, "AR ", ""},
                  {FftDetrended, "FFT ", " detrend"},
                  {ArDetrended, "AR ", " detrend"}};
    const std::string bands[7] = {"total", "VLF", "LF", "HF", "LF nu", "HF nu", "LF/HF"};
    for (const auto& b : blocks) {
        for (int k = BandTotal; k <= BandLFHF; ++k) {
            const HrvValueInfo& v = kHrvValues[b.block + k];
            EXPECT_EQ(std::string(v.name), b.prefix + bands[k] + b.suffix);
            const bool power = k <= BandHF;
            EXPECT_EQ(v.unit, power ? "ms²" : k == BandLFHF ? "" : "nu") << v.name;
            EXPECT_EQ(v.format, power ? HrvTextFormat::WholeNumber : HrvTextFormat::TwoDecimals) << v.name;
        }
    }
    for (int i : {MeanHR, HighestHR, LowestHR, SDHR}) EXPECT_EQ(kHrvValues[i].unit, "bpm") << i;
    EXPECT_EQ(kHrvValues[59].name, "N");
    EXPECT_EQ(kHrvValues[59].format, HrvTextFormat::Integer);
    for (int i = 0; i < 59; ++i) EXPECT_NE(kHrvValues[i].format, HrvTextFormat::Integer) << i;
}

// Index of value `offset` of a spectrum block.
constexpr int At(int block, int offset) { return block + offset; }

TEST(HrvValueTable, ValuesAreWrittenInTheirFormats) {
    HrvResult r = HrvResult::Empty();
    struct Case {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {Mean, 812.5f, "812.50"},
        {SDNN, 3.14159f, "3.14"},
        {pNN50, 0.0f, "0.00"},
        {SD1SD2, -0.004f, "-0.00"},
        {At(FftRaw, BandTotal), 1234.99f, "1234"},
        {At(ArDetrended, BandHF), -3.7f, "-3"},
        {At(FftRaw, BandLFHF), 1.005f, "1.00"},  // 1.005f is just below 1.005
        {LongestNN, 1499.9f, "1499"},
        {At(FftRaw, BandVLF), std::numeric_limits<float>::quiet_NaN(), "0"},
        {At(FftRaw, BandLF), 1e20f, "2147483647"},
        {At(FftRaw, BandHF), -1e20f, "-2147483648"},
    };
    for (const Case& c : cases) {
        r.value[c.index] = c.value;
        EXPECT_EQ(HrvValueText(r, c.index), c.text) << c.index;
        if (!std::isnan(c.value)) {
            EXPECT_EQ(HrvValue(r, c.index), static_cast<double>(c.value)) << c.index;
        }
    }
    r.N = 291;
    EXPECT_EQ(HrvValueText(r, 59), "291");
    EXPECT_EQ(HrvValue(r, 59), 291.0);
    EXPECT_EQ(HrvValueText(r, SpectrumMaximum), "1.00");
}

}  // namespace
}  // namespace vireon
