#pragma once
// The byte layouts of the fixed-size blob columns of a stored record, and the
// signed interval words of the qrs column. All values are 4 bytes little-endian;
// integers that the layout keeps as floats are converted on the way in and
// truncated toward zero on the way out. A blob shorter than its size reads as far
// as it goes; the values it lacks count as zero.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"
#include "vireon/record/RecordEntry.h"

namespace vireon::blob {

inline constexpr size_t kConfigBytes = 40;
inline constexpr size_t kHrvBytes = 224;
inline constexpr size_t kSettingBytes = 24;
inline constexpr size_t kFeatureBytes = 80;
inline constexpr size_t kBeatBytes = 1600;

using Bytes = std::vector<unsigned char>;

// A float that stands for an integer, truncated toward zero; NaN reads as 0 and
// values beyond the 32-bit range as its nearest end.
int32_t TruncateToInt(float value);

Bytes EncodeConfig(const AnalysisConfig& config);
void DecodeConfig(std::span<const unsigned char> bytes, AnalysisConfig& config);

// Values 54..57 are not stored.
Bytes EncodeHrv(const HrvResult& hrv);
// Fills values 0..53, 58 and N; values 54..57 become 0.
void DecodeHrv(std::span<const unsigned char> bytes, HrvResult& hrv);

// settingReserved, gain, intervalCount, firstBeat.
Bytes EncodeSetting(const RecordEntry& entry);
void DecodeSetting(std::span<const unsigned char> bytes, RecordEntry& entry);

// featureD then featureC.
Bytes EncodeFeature(const RecordEntry& entry);
void DecodeFeature(std::span<const unsigned char> bytes, RecordEntry& entry);

// beatB then beatA.
Bytes EncodeBeat(const RecordEntry& entry);
void DecodeBeat(std::span<const unsigned char> bytes, RecordEntry& entry);

// The qrs column from interval and type arrays: the interval, negated when its
// type is 0.
Bytes EncodeQrs(std::span<const int32_t> intervals, std::span<const int32_t> types);

}  // namespace vireon::blob
