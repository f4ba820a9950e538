// Sum-of-Gaussians ECG driven by a modulated RR series; see EcgSynth.h.
#include "tools/ecg-synth/EcgSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vireon::synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Uniform and normal numbers from the standard-fixed mt19937_64 sequence, with our
// own transforms so every library gives the same values.
class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    // The top 53 bits times 2^-53 give a double in [0, 1) on an even grid. 0 can occur; 1 cannot.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Normal() {
        // Box-Muller, cosine branch. u1 is redrawn while it is 0 because log(0) is infinite. Each
        // call consumes at least two draws, and the sine value is discarded.
        double u1 = Uniform();
        while (u1 <= 0.0) u1 = Uniform();
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
    }

private:
    std::mt19937_64 engine_;
};

struct Wave {
    double offset;     // seconds from the R peak at RR = 1 s
    double amplitude;  // mV per mV of R amplitude
    double width;      // standard deviation, seconds
    bool stretches;    // offset and width scale with sqrt(RR) (the QT part)
};

constexpr Wave kNormalWaves[] = {
    {-0.170, 0.12, 0.022, false},   // P
    {-0.030, -0.12, 0.010, false},  // Q
    {0.000, 1.00, 0.011, false},    // R
    {0.030, -0.25, 0.011, false},   // S
    {0.300, 0.30, 0.055, true},     // T
};

constexpr Wave kVentricularWaves[] = {
    {0.000, 1.40, 0.030, false},   // broad R
    {0.070, -0.50, 0.030, false},  // deep S
    {0.320, -0.40, 0.070, true},   // discordant T
};

struct PlannedBeat {
    double time;
    double rr;  // interval that led to this beat, seconds
    BeatKind kind;
};

// Beats from shortly before the recording to shortly after it, so waves of beats
// at the edges still show.
std::vector<PlannedBeat> PlanBeats(const SynthOptions& o, double duration, Random& random) {
    // The rate is floored at 1 bpm so the division is safe. 70 bpm gives rr0 ≈ 0.857 s.
    const double rr0 = 60.0 / std::max(o.meanHeartRate, 1.0);
    const double phaseLf = kTwoPi * random.Uniform();
    const double phaseHf = kTwoPi * random.Uniform();
    const double margin = 1.5;
    // A random start within one rr0 after -margin gives a random phase. Beats are pushed only
    // after a step, so the first beat falls later still.
    double t = -margin + rr0 * random.Uniform();
    bool lastPremature = false;
    std::vector<PlannedBeat> beats;
    double pendingPause = 0.0;
    while (t < duration + margin) {
        // The amplitudes are in ms, hence the 0.001 factor. rr and its random draws are computed
        // even on a pause step, where rr is unused, which keeps the random sequence fixed.
        double rr = rr0 + 0.001 * (o.lfAmplitudeMs * std::sin(kTwoPi * o.lfFrequencyHz * t + phaseLf) +
                                   o.hfAmplitudeMs * std::sin(kTwoPi * o.hfFrequencyHz * t + phaseHf) +
                                   o.jitterMs * random.Normal());
        rr = std::max(rr, 0.25);
        // Two premature beats never follow each other. The short-circuit skips the Uniform draw
        // after a premature beat.
        const bool premature = !lastPremature && random.Uniform() < o.prematureProbability;
        double interval = rr;
        if (pendingPause > 0.0) {
            interval = pendingPause;  // compensatory pause after a premature beat
            pendingPause = 0.0;
        } else if (premature) {
            // The two intervals add up to 2*rr. With rr 0.8 and coupling 0.65, the premature beat
            // comes after 0.52 s and the next after 1.08 s.
            interval = rr * o.prematureCoupling;
            pendingPause = 2.0 * rr - interval;
        }
        t += interval;
        // The beat time is the end of its interval, and rr stores that interval.
        beats.push_back({t, interval, premature ? BeatKind::Ventricular : BeatKind::Normal});
        lastPremature = premature;
    }
    return beats;
}

void AddBeat(std::vector<double>& mv, const PlannedBeat& beat, double amplitude) {
    const bool normal = beat.kind == BeatKind::Normal;
    const Wave* waves = normal ? kNormalWaves : kVentricularWaves;
    const size_t count = normal ? std::size(kNormalWaves) : std::size(kVentricularWaves);
    // The clamp keeps the stretch between √0.3 ≈ 0.548 and √2 ≈ 1.414. At RR 0.64 the T wave sits
    // 0.3*0.8 = 0.24 s after R.
    const double stretch = std::sqrt(std::clamp(beat.rr, 0.3, 2.0));
    for (size_t w = 0; w < count; ++w) {
        const Wave& wave = waves[w];
        const double centre = beat.time + wave.offset * (wave.stretches ? stretch : 1.0);
        const double width = wave.width * (wave.stretches ? stretch : 1.0);
        const double a = wave.amplitude * amplitude;
        // Each Gaussian is summed over ±5 widths, where exp(-12.5) ≈ 3.7e-6 of its peak. Indexes
        // are clipped to the buffer, so beats outside it still add their edges.
        const auto first = static_cast<int64_t>(std::floor((centre - 5.0 * width) * kInputRate));
        const auto last = static_cast<int64_t>(std::ceil((centre + 5.0 * width) * kInputRate));
        for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < static_cast<int64_t>(mv.size()); ++i) {
            const double d = (static_cast<double>(i) / kInputRate - centre) / width;
            mv[static_cast<size_t>(i)] += a * std::exp(-0.5 * d * d);
        }
    }
}

std::vector<double> NormalIntervals(const std::vector<SynthBeat>& beats) {
    std::vector<double> nn;
    // Only pairs where both beats are Normal count, so intervals touching a Ventricular beat are
    // skipped.
    for (size_t i = 1; i < beats.size(); ++i) {
        if (beats[i - 1].kind == BeatKind::Normal && beats[i].kind == BeatKind::Normal)
            nn.push_back(beats[i].timeSeconds - beats[i - 1].timeSeconds);
    }
    return nn;
}

}  // namespace

SynthRecording Synthesize(const SynthOptions& o) {
    Random random(o.seed);
    // A negative sample count gives an empty recording.
    const int64_t n = std::max<int64_t>(o.samples, 0);
    const double duration = static_cast<double>(n) / kInputRate;

    const std::vector<PlannedBeat> planned = PlanBeats(o, duration, random);
    std::vector<double> mv(static_cast<size_t>(n), 0.0);
    SynthRecording rec;
    for (const PlannedBeat& beat : planned) {
        AddBeat(mv, beat, o.amplitudeMv);
        // Every planned beat is drawn, but only beats in [0, duration) are listed. Their positions
        // are at 250/s: a time of 1.234 s gives llround(308.5) = 309.
        if (beat.time >= 0.0 && beat.time < duration)
            rec.beats.push_back({beat.time, std::llround(beat.time * kOutputRate), beat.kind});
    }

    // The baseline phase is drawn after planning, then one Normal per sample, fixing the random
    // order for a seed.
    const double phaseBaseline = kTwoPi * random.Uniform();
    rec.samples.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kInputRate;
        const double v = mv[static_cast<size_t>(i)] +
                         o.baselineMv * std::sin(kTwoPi * o.baselineHz * t + phaseBaseline) +
                         o.noiseMv * random.Normal();
        // 1 mV maps to 1838 + 943 = 2781. Results outside 0..4095 are clamped.
        const double raw = std::round(kRawZero + v * kRawPerMillivolt);
        rec.samples[static_cast<size_t>(i)] = static_cast<float>(std::clamp(raw, 0.0, 4095.0));
    }

    RawRecordHeader& h = rec.header;
    h.scaleCode = o.scaleCode;
    h.month = static_cast<float>(o.month);
    h.day = static_cast<float>(o.day);
    h.hour = static_cast<float>(o.hour);
    h.minute = static_cast<float>(o.minute);
    // Unless given, the header rate and SDNN are computed from the listed beats, rounded to whole
    // numbers.
    h.heartRate = o.headerHeartRate.value_or(static_cast<float>(std::round(BeatsHeartRate(rec.beats))));
    h.stLevel = o.stLevel;
    h.sdnn = o.headerSdnn.value_or(static_cast<float>(std::round(BeatsSdnnMs(rec.beats))));
    h.year = static_cast<float>(o.year - 2000);
    rec.padding = std::max(o.padding, 0);
    return rec;
}

double BeatsHeartRate(const std::vector<SynthBeat>& beats) {
    const std::vector<double> nn = NormalIntervals(beats);
    if (nn.empty()) return 0.0;
    double sum = 0.0;
    for (double v : nn) sum += v;
    // The rate is 60 over the mean interval. For intervals 0.8, 0.9 and 1.0: 60*3/2.7 ≈ 66.7 bpm.
    return 60.0 * static_cast<double>(nn.size()) / sum;
}

double BeatsSdnnMs(const std::vector<SynthBeat>& beats) {
    const std::vector<double> nn = NormalIntervals(beats);
    if (nn.size() < 2) return 0.0;
    double mean = 0.0;
    for (double v : nn) mean += v;
    mean /= static_cast<double>(nn.size());
    double ss = 0.0;
    for (double v : nn) ss += (v - mean) * (v - mean);
    // The sample standard deviation (n - 1), in ms. Fewer than two intervals returns 0.
    return 1000.0 * std::sqrt(ss / static_cast<double>(nn.size() - 1));
}

}  // namespace vireon::synth
