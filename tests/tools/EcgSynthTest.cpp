// The synthetic ECG generator: file layout, determinism and the ground truth it promises.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/ecg-synth/EcgSynth.h"
#include "tools/ecg-synth/SynthFiles.h"

namespace fs = std::filesystem;
using namespace vireon::synth;

namespace {

std::vector<float> ReadFloats(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Amplitude (ms) of the sinusoid of frequency f in the RR series, by projection of
// the intervals (as a function of beat time) onto sine and cosine.
double RrOscillationMs(const std::vector<SynthBeat>& beats, double f) {
    std::vector<double> t;
    std::vector<double> rr;
    for (size_t i = 1; i < beats.size(); ++i) {
        if (beats[i].kind != BeatKind::Normal || beats[i - 1].kind != BeatKind::Normal) continue;
        t.push_back(beats[i].timeSeconds);
        rr.push_back(beats[i].timeSeconds - beats[i - 1].timeSeconds);
    }
    double mean = 0.0;
    for (double v : rr) mean += v;
    mean /= static_cast<double>(rr.size());
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < rr.size(); ++i)
        sum += (rr[i] - mean) * std::exp(std::complex<double>(0.0, -2.0 * std::numbers::pi * f * t[i]));
    return 1000.0 * 2.0 * std::abs(sum) / static_cast<double>(rr.size());
}

}  // namespace

TEST(EcgSynth, RawFileHasHeaderSamplesAndPadding) {
    vireon::test::TempFolder dir("ecgsynth");
    SynthOptions o;
    o.samples = 1000;
    o.month = 7;
    o.day = 14;
    o.hour = 9;
    o.minute = 5;
    o.year = 2023;
    o.stLevel = 700;
    o.scaleCode = 1234;
    o.headerHeartRate = 81;
    o.headerSdnn = 42;
    const SynthRecording rec = Synthesize(o);
    ASSERT_TRUE(WriteRawFile(dir.Path() / "raw", rec));

    const std::vector<float> w = ReadFloats(dir.Path() / "raw");
    ASSERT_EQ(w.size(), 12u + 1000u + 36u);
    const std::vector<float> header(w.begin(), w.begin() + 12);
    EXPECT_EQ(header, (std::vector<float>{1234, 0, 7, 14, 9, 5, 81, 700, 42, 23, 0, 0}));
    for (size_t i = 12; i < 12 + 1000; ++i) {
        ASSERT_EQ(w[i], std::round(w[i])) << i;
        ASSERT_GE(w[i], 0.0f);
        ASSERT_LE(w[i], 4095.0f);
    }
    for (size_t i = 12 + 1000; i < w.size(); ++i) EXPECT_EQ(w[i], 0.0f);
}

TEST(EcgSynth, SameSeedSameRecordingOtherSeedOther) {
    SynthOptions o;
    o.prematureProbability = 0.05;
    const SynthRecording a = Synthesize(o);
    const SynthRecording b = Synthesize(o);
    EXPECT_EQ(a.samples, b.samples);
    ASSERT_EQ(a.beats.size(), b.beats.size());
    for (size_t i = 0; i < a.beats.size(); ++i) EXPECT_EQ(a.beats[i].position, b.beats[i].position);
    o.seed = 2;
    EXPECT_NE(Synthesize(o).samples, a.samples);
}

TEST(EcgSynth, HeartRateAndHeaderDefaultsFollowTheBeats) {
    struct Case {
        double hr;
    };
    for (const Case c : {Case{50}, Case{70}, Case{110}}) {
        SynthOptions o;
        o.meanHeartRate = c.hr;
        const SynthRecording rec = Synthesize(o);
        const double duration = 300.0;
        EXPECT_NEAR(static_cast<double>(rec.beats.size()), duration * c.hr / 60.0, 3.0) << c.hr;
        EXPECT_NEAR(BeatsHeartRate(rec.beats), c.hr, 1.0) << c.hr;
        EXPECT_EQ(rec.header.heartRate, std::round(BeatsHeartRate(rec.beats)));
        EXPECT_EQ(rec.header.sdnn, std::round(BeatsSdnnMs(rec.beats)));
        for (const SynthBeat& b : rec.beats) {
            EXPECT_GE(b.timeSeconds, 0.0);
            EXPECT_LT(b.timeSeconds, duration);
            EXPECT_EQ(b.position, std::llround(b.timeSeconds * 250.0));
        }
    }
}

TEST(EcgSynth, RrSeriesCarriesTheChosenOscillations) {
    SynthOptions o;
    o.lfAmplitudeMs = 40;
    o.lfFrequencyHz = 0.1;
    o.hfAmplitudeMs = 20;
    o.hfFrequencyHz = 0.3;
    o.jitterMs = 2;
    const SynthRecording rec = Synthesize(o);
    EXPECT_NEAR(RrOscillationMs(rec.beats, 0.1), 40.0, 6.0);
    EXPECT_NEAR(RrOscillationMs(rec.beats, 0.3), 20.0, 5.0);
    EXPECT_LT(RrOscillationMs(rec.beats, 0.2), 5.0);
    EXPECT_LT(RrOscillationMs(rec.beats, 0.05), 5.0);
}

TEST(EcgSynth, PrematureBeatsComeEarlyWithACompensatoryPause) {
    SynthOptions o;
    o.prematureProbability = 0.1;
    o.lfAmplitudeMs = 0;
    o.hfAmplitudeMs = 0;
    o.jitterMs = 0;
    const SynthRecording rec = Synthesize(o);
    const double rr = 60.0 / o.meanHeartRate;
    int premature = 0;
    for (size_t i = 1; i + 1 < rec.beats.size(); ++i) {
        if (rec.beats[i].kind != BeatKind::Ventricular) continue;
        ++premature;
        EXPECT_EQ(rec.beats[i + 1].kind, BeatKind::Normal);  // never two in a row
        EXPECT_NEAR(rec.beats[i].timeSeconds - rec.beats[i - 1].timeSeconds, 0.65 * rr, 1e-9);
        EXPECT_NEAR(rec.beats[i + 1].timeSeconds - rec.beats[i - 1].timeSeconds, 2.0 * rr, 1e-9);
    }
    const double share = premature / static_cast<double>(rec.beats.size());
    EXPECT_GT(share, 0.04);
    EXPECT_LT(share, 0.14);
}

TEST(EcgSynth, RPeaksSitAtTheGroundTruthPositions) {
    SynthOptions o;
    o.noiseMv = 0.005;
    const SynthRecording rec = Synthesize(o);
    const auto n = static_cast<int64_t>(rec.samples.size());
    for (const SynthBeat& b : rec.beats) {
        const int64_t centre = (b.position + 1) / 2;  // input sample nearest to the peak
        if (centre < 10 || centre + 10 >= n) continue;
        int64_t best = centre - 6;
        for (int64_t i = centre - 6; i <= centre + 6; ++i)
            if (rec.samples[static_cast<size_t>(i)] > rec.samples[static_cast<size_t>(best)]) best = i;
        EXPECT_LE(std::abs(best - centre), 1) << b.timeSeconds;
        // about 1 mV above the zero level
        EXPECT_GT(rec.samples[static_cast<size_t>(best)], kRawZero + 0.8 * kRawPerMillivolt);
    }
}

TEST(EcgSynth, LargeAmplitudesClipToTwelveBits) {
    SynthOptions o;
    o.samples = 2000;
    o.amplitudeMv = 5.0;
    const SynthRecording rec = Synthesize(o);
    float hi = 0;
    for (float v : rec.samples) hi = std::max(hi, v);
    EXPECT_EQ(hi, 4095.0f);
}

TEST(EcgSynth, BeatFileRoundTrips) {
    vireon::test::TempFolder dir("ecgsynth");
    SynthOptions o;
    o.prematureProbability = 0.1;
    const SynthRecording rec = Synthesize(o);
    ASSERT_TRUE(WriteBeatFile(dir.Path() / "beats", rec.beats));
    std::vector<SynthBeat> back;
    ASSERT_TRUE(ReadBeatFile(dir.Path() / "beats", back));
    ASSERT_EQ(back.size(), rec.beats.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].position, rec.beats[i].position);
        EXPECT_EQ(back[i].kind, rec.beats[i].kind);
        EXPECT_NEAR(back[i].timeSeconds, rec.beats[i].timeSeconds, 1e-4);
    }
    std::ofstream(dir.Path() / "bad") << "1.0 250 X\n";
    EXPECT_FALSE(ReadBeatFile(dir.Path() / "bad", back));
    EXPECT_FALSE(ReadBeatFile(dir.Path() / "missing", back));
}

TEST(EcgSynth, ProgramWritesWhatTheLibraryMakes) {
    vireon::test::TempFolder dir("ecgsynth");
    const fs::path raw = dir.Path() / "ECG File 1";
    const fs::path beats = dir.Path() / "ECG File 1.beats";
    const vireon::test::ProcessResult run = vireon::test::RunProgram(
        {VIREON_ECG_SYNTH, "--out", raw.string(), "--beats", beats.string(), "--seed", "7", "--hr", "62",
         "--premature", "0.05", "--samples", "5000", "--month", "3", "--st-level", "695"},
        {}, std::chrono::seconds(60));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    SynthOptions o;
    o.seed = 7;
    o.meanHeartRate = 62;
    o.prematureProbability = 0.05;
    o.samples = 5000;
    o.month = 3;
    o.stLevel = 695;
    const SynthRecording rec = Synthesize(o);
    const fs::path expected = dir.Path() / "expected";
    ASSERT_TRUE(WriteRawFile(expected, rec));
    EXPECT_EQ(ReadFloats(raw), ReadFloats(expected));
    std::vector<SynthBeat> back;
    ASSERT_TRUE(ReadBeatFile(beats, back));
    EXPECT_EQ(back.size(), rec.beats.size());

    const vireon::test::ProcessResult bad = vireon::test::RunProgram(
        {VIREON_ECG_SYNTH, "--out", (dir.Path() / "no/such/dir/x").string()}, {}, std::chrono::seconds(60));
    EXPECT_NE(bad.exitCode, 0);
}
