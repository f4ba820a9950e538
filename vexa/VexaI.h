#pragma once
// Vexa: the ECG signal-processing library. CVexaI turns one raw single-lead
// recording (125 samples per second) into a cleaned signal at 250 samples per
// second and a list of beats, each typed normal (1) or non-normal (0).
//
// Usage: create an object, call SignalProcess once, read m_nBeatCount,
// m_pBeatPos and m_pBeatType, destroy the object. No operation throws.
#include <cstdint>
#include <memory>

namespace vexa {
class Workspace;

// The type of each beat in m_pBeatType.
inline constexpr int32_t kBeatNonNormal = 0;
inline constexpr int32_t kBeatNormal = 1;
}  // namespace vexa

#if defined(VEXA_BUILDING_LIBRARY)
#define VEXA_API __attribute__((visibility("default")))
#define VEXA_LOCAL __attribute__((visibility("hidden")))
#else
#define VEXA_API
#define VEXA_LOCAL
#endif

class VEXA_API CVexaI {
public:
    CVexaI();
    CVexaI(const CVexaI& other);             // copies the beat arrays
    CVexaI& operator=(const CVexaI& other);  // copies the beat arrays
    virtual ~CVexaI();

    // in: n input samples (read only); out: caller's buffer of 2n floats that
    // receives the processed signal; gain: amplitude factor (0.075 in the
    // application). Always returns 1.
    int SignalProcess(float* in, float* out, int n, float gain);

    int32_t m_nBeatCount = 0;        // valid entries of the two beat arrays
    int32_t* m_pBeatPos = nullptr;   // R-peak positions in output samples
    int32_t* m_pBeatType = nullptr;  // vexa::kBeatNormal or vexa::kBeatNonNormal
    int32_t m_nCapacity = 0;         // capacity of both arrays (10000)
    int32_t m_nSamples = 0;          // n of the current call; the stages work on 2n
    float m_fGain = 0.0f;            // amplitude factor of the current call

protected:
    // Sample-rate doubling: zero insertion and a 6-tap interpolation filter.
    void Uncompression(float* in, float* out);
    void AdjustAmp(float* x, float factor);

    // Conditioning (in place over 2n samples).
    void Filter(float* x);
    void AdaptiveHPF(float* x);
    void Anisotropic(float* x);

    // Shared routines.
    float Coefficient(float* a, float* b, int count);
    void WaveletFilter(float* in, float* out);

    // QRS detection.
    void DetectQRS(float* x);
    float EstimateThreshold(float* signal, float* feature, int count, int threshold);

    // Baseline removal.
    void RemoveBaseline(float* x, int* beats, int count);
    int GetISOpoint(float* window);

    // Beat and rhythm classification.
    void ArrhythmiaAnalysis(float* x);
    void RRIAnalysis(int dominant, int* labels);

    // Set by a stage that could not allocate its work buffers; SignalProcess
    // then returns an empty beat list and a zero output.
    bool m_bWorkFailed = false;

    // Memory the stages take their work arrays from during SignalProcess;
    // null outside it (the stages then allocate their own).
    vexa::Workspace* m_pWorkspace = nullptr;

private:
    VEXA_LOCAL void AllocateBeatArrays();

    std::unique_ptr<int32_t[]> m_posStore;
    std::unique_ptr<int32_t[]> m_typeStore;
};
