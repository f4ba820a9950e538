/*
 * Packs record fields into fixed 4-byte little-endian slots and unpacks them: slot n lies at byte
 * n times the word size. Each Encode sizes its output from its byte constant, and each Decode
 * reads the same slots in the same order. A round trip therefore keeps floats exactly, and it
 * keeps integers that are stored as floats while their size stays within float precision (up to
 * 2^24).
 */
#include "vireon/storage/RecordBlobs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireon/common/BeatTypes.h"
#include "vireon/common/LittleEndian.h"

namespace vireon::blob {

namespace {

void PutFloat(Bytes& out, size_t slot, float v) { le::StoreFloat(out.data() + slot * le::kWordBytes, v); }
void PutInt(Bytes& out, size_t slot, int32_t v) { le::StoreInt(out.data() + slot * le::kWordBytes, v); }

// Slots beyond the blob's end read as zero.
float GetFloat(std::span<const unsigned char> in, size_t slot) { return le::FloatAt(in, slot); }
int32_t GetInt(std::span<const unsigned char> in, size_t slot) { return le::IntAt(in, slot); }
// Integer values stored as floats go through TruncateToInt, so a damaged slot holding NaN or a
// huge value still gives a defined integer.
int32_t GetFloatAsInt(std::span<const unsigned char> in, size_t slot) {
    return TruncateToInt(GetFloat(in, slot));
}

// Where each stored hrv slot comes from: slots 0..45 hold values 0..45, then the
// heart-rate and extreme-interval values in their stored order.
constexpr int kHrvSlotValue[54] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 51, 50, 52, 53, 47, 46, 48, 49,
};
// These are the two slots after the 54 mapped ones: 56 slots of 4 bytes make the 224 of kHrvBytes.
constexpr size_t kHrvSlotN = 54;
constexpr size_t kHrvSlotMaximum = 55;

}  // namespace

// 2147483648.0f is 2^31, the smallest float above INT32_MAX, and -2^31 is INT32_MIN itself, so
// both ends clamp. For example, 3.9f gives 3, -3.9f gives -3 and 3e9f gives INT32_MAX.
int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Ten slots make 40 bytes: six band limits, three integers written as floats, and RS.
Bytes EncodeConfig(const AnalysisConfig& c) {
    Bytes out(kConfigBytes);
    PutFloat(out, 0, c.VLF1);
    PutFloat(out, 1, c.VLF2);
    PutFloat(out, 2, c.LF1);
    PutFloat(out, 3, c.LF2);
    PutFloat(out, 4, c.HF1);
    PutFloat(out, 5, c.HF2);
    PutFloat(out, 6, static_cast<float>(c.AROrder));
    PutFloat(out, 7, static_cast<float>(c.Method));
    PutFloat(out, 8, static_cast<float>(c.Lamda));
    PutFloat(out, 9, c.RS);
    return out;
}

void DecodeConfig(std::span<const unsigned char> in, AnalysisConfig& c) {
    c.VLF1 = GetFloat(in, 0);
    c.VLF2 = GetFloat(in, 1);
    c.LF1 = GetFloat(in, 2);
    c.LF2 = GetFloat(in, 3);
    c.HF1 = GetFloat(in, 4);
    c.HF2 = GetFloat(in, 5);
    c.AROrder = GetFloatAsInt(in, 6);
    c.Method = GetFloatAsInt(in, 7);
    c.Lamda = GetFloatAsInt(in, 8);
    c.RS = GetFloat(in, 9);
}

Bytes EncodeHrv(const HrvResult& hrv) {
    Bytes out(kHrvBytes);
    for (size_t slot = 0; slot < 54; ++slot) PutFloat(out, slot, hrv.value[kHrvSlotValue[slot]]);
    PutFloat(out, kHrvSlotN, static_cast<float>(hrv.N));
    PutFloat(out, kHrvSlotMaximum, hrv.value[hrv_index::SpectrumMaximum]);
    return out;
}

void DecodeHrv(std::span<const unsigned char> in, HrvResult& hrv) {
    for (size_t slot = 0; slot < 54; ++slot) hrv.value[kHrvSlotValue[slot]] = GetFloat(in, slot);
    // The four values from SpectrumRef0 on have no slot, so they are cleared instead of keeping
    // whatever hrv held.
    for (int j = hrv_index::SpectrumRef0; j < hrv_index::SpectrumRef0 + 4; ++j) hrv.value[j] = 0.0f;
    hrv.N = GetFloatAsInt(in, kHrvSlotN);
    hrv.value[hrv_index::SpectrumMaximum] = GetFloat(in, kHrvSlotMaximum);
}

Bytes EncodeSetting(const RecordEntry& e) {
    Bytes out(kSettingBytes);
    // Six slots make 24 bytes; every value except gain is an integer written as a float.
    for (size_t i = 0; i < 3; ++i) PutFloat(out, i, static_cast<float>(e.settingReserved[i]));
    PutFloat(out, 3, e.gain);
    PutFloat(out, 4, static_cast<float>(e.intervalCount));
    PutFloat(out, 5, static_cast<float>(e.firstBeat));
    return out;
}

void DecodeSetting(std::span<const unsigned char> in, RecordEntry& e) {
    for (size_t i = 0; i < 3; ++i) e.settingReserved[i] = GetFloatAsInt(in, i);
    e.gain = GetFloat(in, 3);
    e.intervalCount = GetFloatAsInt(in, 4);
    e.firstBeat = GetFloatAsInt(in, 5);
}

Bytes EncodeFeature(const RecordEntry& e) {
    Bytes out(kFeatureBytes);
    // Twenty int slots make 80 bytes: featureD in slots 0..9 and featureC in slots 10..19.
    for (size_t i = 0; i < 10; ++i) PutInt(out, i, e.featureD[i]);
    for (size_t i = 0; i < 10; ++i) PutInt(out, 10 + i, e.featureC[i]);
    return out;
}

void DecodeFeature(std::span<const unsigned char> in, RecordEntry& e) {
    for (size_t i = 0; i < 10; ++i) e.featureD[i] = GetInt(in, i);
    for (size_t i = 0; i < 10; ++i) e.featureC[i] = GetInt(in, 10 + i);
}

Bytes EncodeBeat(const RecordEntry& e) {
    Bytes out(kBeatBytes);
    // 400 int slots make 1600 bytes: beatB in slots 0..199 and beatA in slots 200..399.
    for (size_t i = 0; i < 200; ++i) PutInt(out, i, e.beatB[i]);
    for (size_t i = 0; i < 200; ++i) PutInt(out, 200 + i, e.beatA[i]);
    return out;
}

void DecodeBeat(std::span<const unsigned char> in, RecordEntry& e) {
    for (size_t i = 0; i < 200; ++i) e.beatB[i] = GetInt(in, i);
    for (size_t i = 0; i < 200; ++i) e.beatA[i] = GetInt(in, 200 + i);
}

Bytes EncodeQrs(std::span<const int32_t> intervals, std::span<const int32_t> types) {
    // Entries of the longer array beyond the shorter one are dropped: 5 intervals with 3 types
    // give 3 words, or 12 bytes.
    const size_t count = std::min(intervals.size(), types.size());
    Bytes out(count * 4);
    for (size_t i = 0; i < count; ++i) {
        // Negating INT32_MIN is undefined; no real interval comes near it.
        const int32_t v = intervals[i] == std::numeric_limits<int32_t>::min()
                              ? std::numeric_limits<int32_t>::max()
                              : intervals[i];
        // An interval whose type equals kBeatNonNormal is stored negated, so 812 becomes -812;
        // with any other type it is stored as it is.
        PutInt(out, i, types[i] != kBeatNonNormal ? v : -v);
    }
    return out;
}

}  // namespace vireon::blob
