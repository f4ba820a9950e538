#pragma once
// The texts of a record's HRV summary as the report pages write them: the two
// result tables (rows, value numbers and formats), the detrending method and the
// band limits. Names and units come from the HRV value table.
#include <array>
#include <string>
#include <string_view>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"

namespace vireon {

// One row of the time-domain table.
struct TimeDomainRow {
    std::string_view name;
    int value;         // HrvResult value of the non-detrended column
    int detrendValue;  // of the detrended column; -1: the cell shows "---"
};
inline constexpr std::array<TimeDomainRow, 8> kTimeDomainRows = {{
    {"Mean", hrv_index::Mean, -1},
    {"SDNN", hrv_index::SDNN, hrv_index::SDNNDetrend},
    {"RMSSD", hrv_index::RMSSD, hrv_index::RMSSDDetrend},
    {"NN50", hrv_index::NN50, hrv_index::NN50Detrend},
    {"pNN50", hrv_index::pNN50, hrv_index::pNN50Detrend},
    {"SD1", hrv_index::SD1, hrv_index::SD1Detrend},
    {"SD2", hrv_index::SD2, hrv_index::SD2Detrend},
    {"SD1/SD2", hrv_index::SD1SD2, hrv_index::SD1SD2Detrend},
}};

// One row of the frequency-domain table: the offset of its value inside each of
// the four spectrum blocks (FFT non-detrended, AR non-detrended, FFT detrended,
// AR detrended).
struct FrequencyDomainRow {
    std::string_view name;
    int offset;  // hrv_index::BandTotal ... BandLFHF
};
inline constexpr std::array<FrequencyDomainRow, 7> kFrequencyDomainRows = {{
    {"VLF power", hrv_index::BandVLF},
    {"LF power", hrv_index::BandLF},
    {"HF power", hrv_index::BandHF},
    {"Total power", hrv_index::BandTotal},
    {"LF norm", hrv_index::BandLFnu},
    {"HF norm", hrv_index::BandHFnu},
    {"LF/HF", hrv_index::BandLFHF},
}};
// First value of each spectrum block, in the table's column order.
inline constexpr std::array<int, 4> kSpectrumBlocks = {hrv_index::FftRaw, hrv_index::ArRaw,
                                                       hrv_index::FftDetrended, hrv_index::ArDetrended};

// The unit of a value as the tables write it: "ms", "%", "nu", "bpm" or nothing;
// `squared` is set for powers, whose unit is written "ms" with a superscript "2".
struct TableUnit {
    std::string_view text;
    bool squared = false;
};
TableUnit TableUnitOf(int index);

// A value in its table format: "%2.2f", or the value truncated toward zero as
// "%d" where `whole` is set or the value table writes it so (the powers).
std::string TableValueText(const HrvResult& result, int index, bool whole = false);

// "first order polynomial", "second order polynomial" or
// "smoothn priors ( Lamda = <Lamda>  )".
std::string DetrendMethodText(const AnalysisConfig& config);

// A band's limits: "%2.2f  ~  %2.2f".
std::string BandLimitsText(float lower, float upper);

}  // namespace vireon
