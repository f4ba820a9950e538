// vireon-cli hrv: runs the HRV engine on an RR series given as text, one interval
// in samples (250 per second) per line, negative for an interval of type 0. A line
// that is not such an interval is refused, naming the file and the line.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "SettingsFlags.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/record/DerivedFiles.h"

namespace vireon::cli {
namespace {

struct HrvOptions {
    std::string rrFile;
    int32_t firstBeat = 0;
    bool json = false;
    SettingsFlags settings;
};

// An RR interval is a whole number of samples from 1 to 75000 (4 ms to five
// minutes, the length of one recording); 0 has no heart rate, and a longer gap
// is no heartbeat interval of a recording.
constexpr int32_t kMaxIntervalSamples = 75000;

// The line's text for a message: without surrounding blanks, cut when long.
std::string Shown(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    if (text.size() <= kMaxShown) return Printable(text);
    return Printable(text.substr(0, kMaxShown)) + "...";
}

// Reads one line's signed interval word: an optional sign and decimal digits.
// Fails naming the file and the line.
int32_t ParseRrLine(std::string_view text, const std::string& where) {
    const bool negative = text.front() == '-';
    std::string_view digits = text;
    if (text.front() == '-' || text.front() == '+') digits.remove_prefix(1);
    const bool allDigits =
        !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!allDigits) FailWith(where + ": not a whole number of samples: " + Shown(text));
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size() || magnitude < 1 ||
        magnitude > static_cast<uint64_t>(kMaxIntervalSamples))
        FailWith(where + ": interval " + Shown(text) + " is outside 1 to " +
                 std::to_string(kMaxIntervalSamples) + " samples (negative for a non-normal interval)");
    const auto value = static_cast<int32_t>(magnitude);
    return negative ? -value : value;
}

// Reads the signed interval words of an RR text file; blank lines are skipped.
std::vector<int32_t> ReadRrText(const std::string& path) {
    std::ifstream in(path);
    if (!in) FailWith("cannot open " + Printable(path));
    std::vector<int32_t> words;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const size_t last = line.find_last_not_of(" \t\r");
        const std::string_view text = std::string_view(line).substr(first, last - first + 1);
        words.push_back(ParseRrLine(text, Printable(path) + " line " + std::to_string(lineNo)));
    }
    if (in.bad()) FailWith("cannot read " + Printable(path));
    return words;
}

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
    for (const HrvValueInfo& v : kHrvValues) {
        const int width = static_cast<int>(v.name.size());
        if (v.format == HrvTextFormat::Integer)
            std::printf("%2d %-20.*s %d\n", v.index, width, v.name.data(), r.N);
        else
            std::printf("%2d %-20.*s %g\n", v.index, width, v.name.data(),
                        static_cast<double>(r.value[v.index]));
    }
    std::printf("trend: %zu values\n", engine.Trend().size());
}

void RunHrv(const HrvOptions& o) {
    HrvInput input;
    input.config = DefaultAnalysisConfig();
    if (const auto bad = ApplySettingsFlags(o.settings, input.config)) FailWith(*bad);

    std::vector<int32_t> intervals, types;
    RriSignedToIntervals(ReadRrText(o.rrFile), intervals, types);
    input.intervals = intervals;
    input.types = types;
    input.firstBeat = o.firstBeat;

    StderrReporter reporter;
    CHrvEngine engine(reporter);
    HrvResult result;
    engine.HRV(input, result);
    if (o.json)
        PrintHrvJson(result, engine);
    else
        PrintText(result, engine);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<HrvOptions>();
    CLI::App* cmd = app.add_subcommand("hrv",
                                       "Run the HRV analysis on an RR series (text, one interval in samples "
                                       "per line, negative = not normal)");
    cmd->add_option("RRFILE", options->rrFile, "RR interval text file")->required();
    cmd->add_option("--first-beat", options->firstBeat, "Sample index of the first beat");
    cmd->add_flag("--json", options->json, "Print one JSON object");
    AddSettingsFlags(*cmd, options->settings);
    cmd->callback([options] { RunHrv(*options); });
});

}  // namespace
}  // namespace vireon::cli
