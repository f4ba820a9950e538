// vireon-ecg-synth: writes a synthetic raw record file and its ground-truth beat list.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/ecg-synth/EcgSynth.h"
#include "tools/ecg-synth/SynthFiles.h"

int main(int argc, char** argv) {
    using namespace vireon::synth;
    SynthOptions o;
    std::string outFile;
    std::string beatFile;
    // Zero minutes means --samples decides. The -1 header values mean the header takes the values
    // computed from the beats.
    double minutes = 0.0;
    float headerHr = -1.0f;
    float headerSdnn = -1.0f;

    CLI::App app{"Synthetic ECG recording in the recorder's raw record format, with its beat list"};
    app.add_option("--out", outFile, "Raw record file to write")->required();
    app.add_option("--beats", beatFile, "Beat list to write (time, position at 250/s, N|V per line)");
    app.add_option("--seed", o.seed, "Random seed; the same seed gives the same files");
    app.add_option("--samples", o.samples, "Recorder samples at 125/s (default 37500 = five minutes)");
    app.add_option("--minutes", minutes, "Length in minutes (instead of --samples)");
    app.add_option("--hr", o.meanHeartRate, "Mean heart rate, beats per minute");
    app.add_option("--lf-amp", o.lfAmplitudeMs, "LF oscillation of RR, amplitude in ms");
    app.add_option("--lf-freq", o.lfFrequencyHz, "LF oscillation frequency, Hz");
    app.add_option("--hf-amp", o.hfAmplitudeMs, "HF oscillation of RR, amplitude in ms");
    app.add_option("--hf-freq", o.hfFrequencyHz, "HF oscillation frequency, Hz");
    app.add_option("--jitter", o.jitterMs, "White RR jitter, SD in ms");
    app.add_option("--premature", o.prematureProbability, "Probability of a ventricular premature beat");
    app.add_option("--coupling", o.prematureCoupling, "Premature RR as a fraction of the running RR");
    app.add_option("--amplitude", o.amplitudeMv, "R amplitude, mV");
    app.add_option("--noise", o.noiseMv, "White noise SD, mV");
    app.add_option("--baseline", o.baselineMv, "Baseline wander amplitude, mV");
    app.add_option("--scale-code", o.scaleCode, "Header scaleCode (3380 selects the ST divisor 600)");
    app.add_option("--year", o.year, "Header year (full year)");
    app.add_option("--month", o.month, "Header month");
    app.add_option("--day", o.day, "Header day");
    app.add_option("--hour", o.hour, "Header hour");
    app.add_option("--minute", o.minute, "Header minute");
    app.add_option("--st-level", o.stLevel, "Header stLevel (655 = zero)");
    app.add_option("--header-hr", headerHr, "Header heart rate (default: that of the beats)");
    app.add_option("--header-sdnn", headerSdnn, "Header SDNN (default: that of the beats)");
    app.add_option("--padding", o.padding, "Trailing words never read (default 36)");
    // On --help or a bad argument, CLI11_PARSE returns from main with the parser's exit code.
    CLI11_PARSE(app, argc, argv);

    // Positive minutes replace any --samples. The product is minutes * 60 * kInputRate, and adding
    // 0.5 before truncation rounds a non-negative product to the nearest sample. For example, a
    // product of 37500.4 gives 37500.
    if (minutes > 0.0) o.samples = static_cast<int64_t>(minutes * 60.0 * kInputRate + 0.5);
    // This check runs after the minutes conversion, so it only catches a negative --samples.
    // Negative minutes leave --samples in force.
    if (o.samples < 0) {
        std::fprintf(stderr, "vireon-ecg-synth: the sample count must not be negative\n");
        return 1;
    }
    // Any non-negative value, zero included, overrides the header field. The -1 default leaves
    // Synthesize's own value.
    if (headerHr >= 0.0f) o.headerHeartRate = headerHr;
    if (headerSdnn >= 0.0f) o.headerSdnn = headerSdnn;

    const SynthRecording rec = Synthesize(o);
    // The raw file is written before the optional beat list. A beat-list failure therefore exits
    // with 1 but leaves the raw file in place.
    if (!WriteRawFile(outFile, rec)) {
        std::fprintf(stderr, "vireon-ecg-synth: cannot write %s\n", outFile.c_str());
        return 1;
    }
    // With no --beats given, beatFile stays empty and no beat list is written.
    if (!beatFile.empty() && !WriteBeatFile(beatFile, rec.beats)) {
        std::fprintf(stderr, "vireon-ecg-synth: cannot write %s\n", beatFile.c_str());
        return 1;
    }
    // The heart rate and SDNN printed are the ones in the written header, so they reflect any
    // --header-hr or --header-sdnn override.
    std::printf("%s: %zu samples, %zu beats, heart rate %.0f, SDNN %.0f ms\n", outFile.c_str(),
                rec.samples.size(), rec.beats.size(), static_cast<double>(rec.header.heartRate),
                static_cast<double>(rec.header.sdnn));
    return 0;
}
