#pragma once
// The settings of one analysis: three frequency bands, the detrending method with
// its parameter and the order of the autoregressive model. A plain record of ten
// 32-bit values, stored as the Configs row and in every record's config blob.
#include <cstdint>

namespace vireon {

struct AnalysisConfig {
    float VLF1 = 0.0f;  // lower edge of the VLF band, Hz (inclusive)
    float VLF2 = 0.0f;  // upper edge of the VLF band, Hz (exclusive)
    float LF1 = 0.0f;
    float LF2 = 0.0f;
    float HF1 = 0.0f;
    float HF2 = 0.0f;
    int32_t Method = 0;   // 0 first-order polynomial, 1 second-order, 2 smoothness priors
    int32_t Lamda = 0;    // smoothness-priors lambda (1..500 in the settings dialog)
    int32_t AROrder = 0;  // autoregressive model order (1..99 in the settings dialog)
    float RS = 0.0f;      // carried and stored, used by no computation
};

static_assert(sizeof(AnalysisConfig) == 40, "AnalysisConfig is ten 32-bit values");
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);

// The settings a new database starts with: the standard bands and the settings
// dialog's start values.
inline AnalysisConfig DefaultAnalysisConfig() {
    AnalysisConfig c;
    c.VLF1 = 0.0033f;
    c.VLF2 = 0.04f;
    c.LF1 = 0.04f;
    c.LF2 = 0.15f;
    c.HF1 = 0.15f;
    c.HF2 = 0.4f;
    c.Method = 0;
    c.Lamda = 200;
    c.AROrder = 16;
    c.RS = 1.0f;
    return c;
}

}  // namespace vireon
