// vireon-cli analyze: runs the signal-processing library over one raw record
// file and prints the header, the input length and the beat list.
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliRegistry.h"
#include "vexa/VexaI.h"
#include "vireon/record/RawRecordFile.h"

namespace vireon::cli {
namespace {

constexpr float kLibraryGain = 0.075f;

struct AnalyzeOptions {
    std::string rawFile;
    bool json = false;
    std::string signalOut;
};

// What the library made of one recording.
struct LibraryResult {
    std::vector<float> signal;  // 2l output samples, before the 0.02 scale
    std::vector<int32_t> positions;
    std::vector<int32_t> types;
};

RawRecord LoadRawRecord(const std::string& path) {
    RawRecord record;
    const FileStatus status = ReadRawRecordFile(path, record);
    if (status != FileStatus::Ok) FailWith(path + " " + FileStatusText(status));
    if (record.inputWords <= 0) FailWith(path + " is too short: it holds no samples");
    if (record.inputWords > INT32_MAX / 2) FailWith(path + " is too long");
    return record;
}

LibraryResult RunLibrary(RawRecord& record) {
    LibraryResult result;
    const int n = static_cast<int>(record.inputWords);
    result.signal.assign(2 * static_cast<size_t>(n), 0.0f);
    auto vexa = std::make_unique<CVexaI>();  // 80 kB of beat arrays: not on the stack
    vexa->SignalProcess(record.input.data(), result.signal.data(), n, kLibraryGain);
    result.positions.assign(vexa->m_pBeatPos, vexa->m_pBeatPos + vexa->m_nBeatCount);
    result.types.assign(vexa->m_pBeatType, vexa->m_pBeatType + vexa->m_nBeatCount);
    return result;
}

void WriteSignal(const std::string& path, const std::vector<float>& signal) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) FailWith("cannot open " + path + " for writing");
    std::vector<unsigned char> bytes(signal.size() * 4);
    for (size_t i = 0; i < signal.size(); ++i) {
        uint32_t bits;
        std::memcpy(&bits, &signal[i], 4);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) FailWith("cannot write " + path);
}

nlohmann::json HeaderJson(const RawRecordHeader& h) {
    return {{"scaleCode", h.scaleCode}, {"month", h.month},         {"day", h.day},
            {"hour", h.hour},           {"minute", h.minute},       {"heartRate", h.heartRate},
            {"stLevel", h.stLevel},     {"sdnn", h.sdnn},           {"year", h.year}};
}

nlohmann::json BeatsJson(const LibraryResult& result) {
    nlohmann::json beats = nlohmann::json::array();
    for (size_t i = 0; i < result.positions.size(); ++i) beats.push_back({result.positions[i], result.types[i]});
    return beats;
}

void PrintSummary(const std::string& path, const RawRecord& record, const LibraryResult& result) {
    size_t normal = 0;
    for (int32_t t : result.types) normal += t == 1 ? 1 : 0;
    const double share = result.types.empty() ? 0.0 : 100.0 * static_cast<double>(normal) / result.types.size();
    std::printf("file: %s\n", path.c_str());
    std::printf("inputWords: %lld\n", static_cast<long long>(record.inputWords));
    std::printf("beats: %zu\n", result.positions.size());
    std::printf("normalBeats: %zu\n", normal);
    std::printf("normalShare: %.1f\n", share);
}

void RunAnalyze(const AnalyzeOptions& options) {
    RawRecord record = LoadRawRecord(options.rawFile);
    const LibraryResult result = RunLibrary(record);
    if (!options.signalOut.empty()) WriteSignal(options.signalOut, result.signal);

    if (!options.json) {
        PrintSummary(options.rawFile, record, result);
        return;
    }
    nlohmann::json out;
    out["header"] = HeaderJson(record.header);
    out["inputWords"] = record.inputWords;
    out["beats"] = BeatsJson(result);
    std::printf("%s\n", out.dump().c_str());
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<AnalyzeOptions>();
    CLI::App* cmd = app.add_subcommand("analyze", "Process one raw record file and print its beats");
    cmd->add_option("RAWFILE", options->rawFile, "Raw record file")->required();
    cmd->add_flag("--json", options->json, "Print one JSON object");
    cmd->add_option("--signal-out", options->signalOut, "Write the 2l processed samples as little-endian float32");
    cmd->callback([options] { RunAnalyze(*options); });
});

}  // namespace
}  // namespace vireon::cli
