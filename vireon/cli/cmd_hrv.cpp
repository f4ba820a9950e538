// vireon-cli hrv: runs the HRV engine on an RR series given as text, one interval
// in samples (250 per second) per line, negative for an interval of type 0.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "SettingsFlags.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/record/RecordEntry.h"

namespace vireon::cli {
namespace {

struct HrvOptions {
    std::string rrFile;
    int32_t firstBeat = 0;
    bool json = false;
    SettingsFlags settings;
};

// Reads the signed interval words of an RR text file; blank lines are skipped.
std::vector<int32_t> ReadRrText(const std::string& path) {
    std::ifstream in(path);
    if (!in) FailWith("cannot open " + path);
    std::vector<int32_t> words;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const char* begin = line.c_str() + first;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(begin, &end, 10);
        while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
        if (end == begin || *end != '\0' || errno == ERANGE || v < -INT32_MAX || v > INT32_MAX)
            FailWith(path + " line " + std::to_string(lineNo) + ": not an interval in samples: " + line);
        words.push_back(static_cast<int32_t>(v));
    }
    if (in.bad()) FailWith("cannot read " + path);
    return words;
}

const char* const kValueNames[60] = {
    "Mean", "SDNN", "RMSSD", "NN50", "pNN50", "SD1", "SD2", "SD1/SD2", "SDSD",
    "FFT total", "FFT VLF", "FFT LF", "FFT HF", "FFT LF nu", "FFT HF nu", "FFT LF/HF",
    "AR total", "AR VLF", "AR LF", "AR HF", "AR LF nu", "AR HF nu", "AR LF/HF", "reserved",
    "SDNN detrend", "RMSSD detrend", "NN50 detrend", "pNN50 detrend", "SD1 detrend", "SD2 detrend",
    "SD1/SD2 detrend", "SDSD detrend",
    "FFT total detrend", "FFT VLF detrend", "FFT LF detrend", "FFT HF detrend", "FFT LF nu detrend",
    "FFT HF nu detrend", "FFT LF/HF detrend",
    "AR total detrend", "AR VLF detrend", "AR LF detrend", "AR HF detrend", "AR LF nu detrend",
    "AR HF nu detrend", "AR LF/HF detrend",
    "longest NN", "shortest NN", "Mean", "SDNN", "highest HR", "lowest HR", "mean HR", "SD HR",
    "reserved", "reserved", "reserved", "reserved", "spectrum maximum", "N"};

void PrintHrvJson(const HrvResult& r, const CHrvEngine& engine) {
    nlohmann::json out;
    nlohmann::json hrv = nlohmann::json::array();
    for (int i = 0; i < 59; ++i) hrv.push_back(r.value[i]);
    hrv.push_back(r.N);
    out["hrv"] = std::move(hrv);
    out["trend"] = engine.Trend();
    const size_t half = static_cast<size_t>(r.N / 2);
    const char* names[4] = {"fftRaw", "arRaw", "fftDetrended", "arDetrended"};
    nlohmann::json spectra = nlohmann::json::object();
    for (int s = 0; s < 4; ++s) {
        const auto& sp = engine.Spectrum(static_cast<SpectrumIndex>(s));
        const size_t count = std::min(half, sp.size());
        spectra[names[s]] = std::vector<float>(sp.begin(), sp.begin() + static_cast<std::ptrdiff_t>(count));
    }
    out["spectra"] = std::move(spectra);
    PrintJson(out);
}

void PrintText(const HrvResult& r, const CHrvEngine& engine) {
    for (int i = 0; i < 59; ++i) std::printf("%2d %-20s %g\n", i, kValueNames[i], static_cast<double>(r.value[i]));
    std::printf("59 %-20s %d\n", kValueNames[59], r.N);
    std::printf("trend: %zu values\n", engine.Trend().size());
}

void RunHrv(const HrvOptions& o) {
    RecordEntry entry;
    entry.config = DefaultAnalysisConfig();
    const std::string bad = ApplySettingsFlags(o.settings, entry.config);
    if (!bad.empty()) FailWith(bad);

    std::vector<int32_t> intervals, types;
    RriSignedToIntervals(ReadRrText(o.rrFile), intervals, types);
    entry.pIntervals = intervals.data();
    entry.pIntervalTypes = types.data();
    entry.intervalCount = static_cast<int32_t>(intervals.size());
    entry.firstBeat = o.firstBeat;

    StderrReporter reporter;
    CHrvEngine engine(reporter);
    engine.HRV(entry, true);
    if (o.json)
        PrintHrvJson(entry.hrv, engine);
    else
        PrintText(entry.hrv, engine);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<HrvOptions>();
    CLI::App* cmd = app.add_subcommand("hrv", "Run the HRV analysis on an RR series (text, one interval in samples per line, negative = not normal)");
    cmd->add_option("RRFILE", options->rrFile, "RR interval text file")->required();
    cmd->add_option("--first-beat", options->firstBeat, "Sample index of the first beat");
    cmd->add_flag("--json", options->json, "Print one JSON object");
    AddSettingsFlags(*cmd, options->settings);
    cmd->callback([options] { RunHrv(*options); });
});

}  // namespace
}  // namespace vireon::cli
