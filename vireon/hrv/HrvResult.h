#pragma once
// The 60 values one HRV analysis produces (besides its arrays): values 0..58 are
// floats, value 59 is the 32-bit integer N (spectrum length; 0 = no spectra).
#include <cstdint>

namespace vireon {

// Indexes into HrvResult::value.
namespace hrv_index {
enum : int {
    Mean = 0,
    SDNN = 1,
    RMSSD = 2,
    NN50 = 3,
    pNN50 = 4,
    SD1 = 5,
    SD2 = 6,
    SD1SD2 = 7,
    SDSD = 8,
    FftRaw = 9,  // 9..15: total, VLF, LF, HF, LF nu, HF nu, LF/HF
    ArRaw = 16,  // 16..22: the same seven values
    Reserved23 = 23,
    SDNNDetrend = 24,
    RMSSDDetrend = 25,
    NN50Detrend = 26,
    pNN50Detrend = 27,
    SD1Detrend = 28,
    SD2Detrend = 29,
    SD1SD2Detrend = 30,
    SDSDDetrend = 31,
    FftDetrended = 32,  // 32..38
    ArDetrended = 39,   // 39..45
    LongestNN = 46,
    ShortestNN = 47,
    MeanCopy = 48,
    SDNNCopy = 49,
    HighestHR = 50,
    LowestHR = 51,
    MeanHR = 52,
    SDHR = 53,
    SpectrumRef0 = 54,  // 54..57: reserved, 0 in stored results
    SpectrumMaximum = 58,
};
// Offsets of the seven values inside each spectrum block.
enum : int { BandTotal = 0, BandVLF = 1, BandLF = 2, BandHF = 3, BandLFnu = 4, BandHFnu = 5, BandLFHF = 6 };
}  // namespace hrv_index

struct HrvResult {
    float value[59] = {};  // values 0..58
    int32_t N = 0;         // value 59

    // An empty result: every value 0 except the spectrum maximum, 1.0.
    static HrvResult Empty() {
        HrvResult r;
        r.value[hrv_index::SpectrumMaximum] = 1.0f;
        return r;
    }
};

static_assert(sizeof(HrvResult) == 240, "HrvResult is sixty 32-bit values");

}  // namespace vireon
