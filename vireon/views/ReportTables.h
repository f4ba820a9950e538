#pragma once
// The rows of the report's two result tables and the texts of the record's
// settings, shared by the report page and the printed report. The names, units
// and formats of the values themselves come from the table of the 60 values
// (vireon/hrv/HrvValueTable.h).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vireon/hrv/AnalysisConfig.h"

namespace vireon {

// A time-domain row: a value before detrending and, where one exists, the same
// measure after detrending (the mean has none; the table shows "---").
struct TimeDomainRow {
    int value;
    std::optional<int> detrended;
};

inline constexpr std::array<TimeDomainRow, 8> kTimeDomainRows = {{
    {0, std::nullopt},  // Mean
    {1, 24},            // SDNN
    {2, 25},            // RMSSD
    {3, 26},            // NN50
    {4, 27},            // pNN50
    {5, 28},            // SD1
    {6, 29},            // SD2
    {7, 30},            // SD1/SD2
}};

// A frequency-domain row: its label and the same measure from the four spectra.
struct FrequencyDomainRow {
    std::string_view label;
    std::array<int, 4> values;  // FFT and AR before detrending, FFT and AR after
};

inline constexpr std::array<FrequencyDomainRow, 7> kFrequencyDomainRows = {{
    {"VLF power", {10, 17, 33, 40}},
    {"LF power", {11, 18, 34, 41}},
    {"HF power", {12, 19, 35, 42}},
    {"Total power", {9, 16, 32, 39}},
    {"LF norm", {13, 20, 36, 43}},
    {"HF norm", {14, 21, 37, 44}},
    {"LF/HF", {15, 22, 38, 45}},
}};

// The text a missing detrended value shows.
inline constexpr std::string_view kNoValueText = "---";

// The detrending method of the settings as the reports name it.
std::string DetrendMethodText(const AnalysisConfig& config);
// A band's limits as the reports show them: "0.04  ~  0.15".
std::string BandLimitsText(float lower, float upper);

}  // namespace vireon
