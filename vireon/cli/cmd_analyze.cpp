// vireon-cli analyze: runs the per-file steps of the processing pipeline over one
// raw record file (no database) and prints what they give: the header, the input
// length, the library's beats, the kept blocks, the intervals, the list texts and
// the HRV results with trend and spectra.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "SettingsFlags.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/PipelineRecording.h"
#include "vireon/record/RawRecordFile.h"

namespace vireon::cli {
namespace {

struct AnalyzeOptions {
    std::string rawFile;
    bool json = false;
    std::string signalOut;
    SettingsFlags settings;
};

RawRecord LoadRawRecord(const std::string& path) {
    RawRecord record;
    const FileStatus status = ReadRawRecordFile(path, record);
    if (status != FileStatus::Ok) FailWith(path + " " + RawRecordRefusal(status, record));
    if (record.inputWords <= 0) FailWith(path + " is too short: it holds no samples");
    return record;
}

void WriteSignal(const std::string& path, const std::vector<float>& signal) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) FailWith("cannot open " + path + " for writing");
    const std::vector<unsigned char> bytes = le::EncodeFloats(signal);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) FailWith("cannot write " + path);
}

nlohmann::json HeaderJson(const RawRecordHeader& h) {
    return {{"scaleCode", h.scaleCode}, {"month", h.month},   {"day", h.day},
            {"hour", h.hour},           {"minute", h.minute}, {"heartRate", h.heartRate},
            {"stLevel", h.stLevel},     {"sdnn", h.sdnn},     {"year", h.year}};
}

nlohmann::json BeatsJson(const ProcessedRecording& a) {
    nlohmann::json beats = nlohmann::json::array();
    for (size_t i = 0; i < a.beatPositions.size(); ++i) beats.push_back({a.beatPositions[i], a.beatTypes[i]});
    return beats;
}

nlohmann::json TextsJson(const RecordTexts& t) {
    return {{"filename", t.filename}, {"date", t.date}, {"time", t.time}, {"hr", t.hr}, {"st", t.st},
            {"sdnn", t.sdnn}};
}

nlohmann::json HrvJson(const HrvResult& r) {
    nlohmann::json hrv = nlohmann::json::array();
    for (int i = 0; i < 59; ++i) hrv.push_back(r.value[i]);
    hrv.push_back(r.N);
    return hrv;
}

nlohmann::json SpectraJson(const ProcessedRecording& a) {
    const char* names[4] = {"fftRaw", "arRaw", "fftDetrended", "arDetrended"};
    nlohmann::json spectra = nlohmann::json::object();
    for (size_t s = 0; s < 4; ++s) spectra[names[s]] = a.spectra[s];
    return spectra;
}

void PrintSummary(const std::string& path, const ProcessedRecording& a) {
    size_t normal = 0;
    for (int32_t t : a.beatTypes) normal += t == kBeatNormal ? 1 : 0;
    const double share = a.beatTypes.empty() ? 0.0 : 100.0 * static_cast<double>(normal) / a.beatTypes.size();
    std::printf("file: %s\n", path.c_str());
    std::printf("inputWords: %lld\n", static_cast<long long>(a.blocks.inputWords));
    std::printf("beats: %zu\n", a.beatPositions.size());
    std::printf("normalBeats: %zu\n", normal);
    std::printf("normalShare: %.1f\n", share);
    std::printf("offset: %lld\n", static_cast<long long>(a.blocks.offset));
    std::printf("length: %lld\n", static_cast<long long>(a.blocks.length));
    std::printf("firstBeat: %d\n", a.series.firstBeat);
    std::printf("intervals: %zu\n", a.series.intervals.size());
    std::printf("filename: %s\ndate: %s\ntime: %s\nhr: %s\nst: %s\nsdnn: %s\n", a.texts.filename.c_str(),
                a.texts.date.c_str(), a.texts.time.c_str(), a.texts.hr.c_str(), a.texts.st.c_str(),
                a.texts.sdnn.c_str());
    std::printf("N: %d\n", a.hrv.N);
    if (a.hrv.N > 0) {
        const float* v = a.hrv.value;
        std::printf("Mean: %.1f ms\nSDNN: %.1f ms\nRMSSD: %.1f ms\nLF/HF (FFT): %.2f\nLF/HF (AR): %.2f\n",
                    static_cast<double>(v[hrv_index::Mean]), static_cast<double>(v[hrv_index::SDNN]),
                    static_cast<double>(v[hrv_index::RMSSD]),
                    static_cast<double>(v[hrv_index::FftRaw + static_cast<int>(hrv_index::BandLFHF)]),
                    static_cast<double>(v[hrv_index::ArRaw + static_cast<int>(hrv_index::BandLFHF)]));
    }
}

void RunAnalyze(const AnalyzeOptions& options) {
    AnalysisConfig config = DefaultAnalysisConfig();
    if (const auto bad = ApplySettingsFlags(options.settings, config)) FailWith(*bad);

    RawRecord record = LoadRawRecord(options.rawFile);
    ProcessedRecording analysis;
    ProcessSignalOptions keep;
    keep.keepBeats = true;
    keep.keepLibraryOutput = !options.signalOut.empty();
    ProcessSignal(std::move(record), 0, keep, analysis);
    if (analysis.signal == SignalStatus::OutOfMemory)
        FailWith("there was not enough memory to analyse " + options.rawFile);
    if (analysis.signal == SignalStatus::BeatListFull)
        FailWith(options.rawFile + " has too many beats to tell normal from non-normal ones");
    StderrReporter reporter;
    AnalyseHrv(config, analysis, reporter);
    if (!options.signalOut.empty()) WriteSignal(options.signalOut, analysis.libraryOutput);

    if (!options.json) {
        PrintSummary(options.rawFile, analysis);
        return;
    }
    nlohmann::json out;
    out["header"] = HeaderJson(analysis.header);
    out["inputWords"] = analysis.blocks.inputWords;
    out["beats"] = BeatsJson(analysis);
    out["offset"] = analysis.blocks.offset;
    out["length"] = analysis.blocks.length;
    out["firstBeat"] = analysis.series.firstBeat;
    out["intervals"] = analysis.series.intervals;
    out["types"] = analysis.series.types;
    out["texts"] = TextsJson(analysis.texts);
    out["hrv"] = HrvJson(analysis.hrv);
    out["trend"] = analysis.trend;
    out["spectra"] = SpectraJson(analysis);
    PrintJson(out);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<AnalyzeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "analyze", "Run the per-file processing steps on one raw record file (no database)");
    cmd->add_option("RAWFILE", options->rawFile, "Raw record file")->required();
    cmd->add_flag("--json", options->json, "Print one JSON object");
    cmd->add_option("--signal-out", options->signalOut,
                    "Write the 2l processed samples as little-endian float32");
    AddSettingsFlags(*cmd, options->settings);
    cmd->callback([options] { RunAnalyze(*options); });
});

}  // namespace
}  // namespace vireon::cli
