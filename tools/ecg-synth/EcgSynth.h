#pragma once
// Synthetic ECG recordings with known beats, in the recorder's raw record format.
//
// The RR series is a mean interval modulated by two sinusoids (an LF and an HF
// oscillation) plus a little white jitter; now and then a ventricular premature
// beat comes early and is followed by a compensatory pause. Each beat is a sum of
// Gaussian waves (P, Q, R, S, T) whose QT part stretches with the square root of
// the RR interval, as in the sum-of-Gaussians ECG models of the literature.
// Baseline wander and white noise are added; the result is sampled at 125 per
// second and quantised like the recorder: raw = round(1838 + mV * 943), 0..4095.
//
// Everything is deterministic for a given seed: the random numbers come from
// std::mt19937_64 (whose sequence the standard fixes) through our own transforms.
#include <cstdint>
#include <optional>
#include <vector>

#include "vireon/record/RawRecordFile.h"  // RawRecordHeader

namespace vireon::synth {

inline constexpr double kInputRate = 125.0;   // recorder samples per second
inline constexpr double kOutputRate = 250.0;  // processed samples per second
inline constexpr double kRawZero = 1838.0;    // raw value of 0 mV
inline constexpr double kRawPerMillivolt = 943.0;

struct SynthOptions {
    uint64_t seed = 1;
    int64_t samples = 37500;      // recorder samples (125/s); 37500 = five minutes
    double meanHeartRate = 70.0;  // beats per minute of the unmodulated rhythm
    double lfAmplitudeMs = 30.0;  // amplitude of the LF oscillation of RR, ms
    double lfFrequencyHz = 0.1;
    double hfAmplitudeMs = 20.0;  // amplitude of the HF (respiratory) oscillation, ms
    double hfFrequencyHz = 0.25;
    double jitterMs = 5.0;              // SD of white RR jitter, ms
    double prematureProbability = 0.0;  // chance that a beat is a ventricular premature beat
    double prematureCoupling = 0.65;    // premature RR as a fraction of the running RR
    double amplitudeMv = 1.0;           // R-wave amplitude of a normal beat, mV
    double noiseMv = 0.01;              // SD of white measurement noise, mV
    double baselineMv = 0.05;           // amplitude of baseline wander, mV
    double baselineHz = 0.3;

    // Header fields; the heart rate and SDNN default to the values of the beats made.
    float scaleCode = 3380.0f;
    int month = 1, day = 1, hour = 8, minute = 0;
    int year = 2024;  // full year; the header holds year - 2000
    float stLevel = 655.0f;
    std::optional<float> headerHeartRate;
    std::optional<float> headerSdnn;
    int padding = 36;  // trailing words never read
};

enum class BeatKind : char { Normal = 'N', Ventricular = 'V' };

struct SynthBeat {
    double timeSeconds = 0;  // time of the R peak from the first sample
    int64_t position = 0;    // R peak in processed samples (250/s): round(time * 250)
    BeatKind kind = BeatKind::Normal;
};

struct SynthRecording {
    RawRecordHeader header;
    std::vector<float> samples;    // whole numbers 0..4095, 125 per second
    std::vector<SynthBeat> beats;  // every R peak inside the recording, in order
    int padding = 36;
};

SynthRecording Synthesize(const SynthOptions& options);

// Mean heart rate (bpm) and SDNN (ms) of the normal-to-normal intervals of a beat list.
double BeatsHeartRate(const std::vector<SynthBeat>& beats);
double BeatsSdnnMs(const std::vector<SynthBeat>& beats);

}  // namespace vireon::synth
