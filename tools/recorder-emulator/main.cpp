// vireon-recorder-emulator: plays a handheld recorder on a pseudo-terminal. Prints
// the terminal's device path on the first line, then serves downloads until its
// sessions are done or it is interrupted.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "EmulatorRecordings.h"
#include "PseudoTerminal.h"
#include "RecorderEmulator.h"
#include "SettingsFile.h"
#include "vireon/common/SystemSettings.h"
#include "vireon/device/DeviceSettings.h"

namespace {

// Set only by OnSignal and read both by Run and by the closing loop in Serve.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// Takes entries of VIREON_SAMPLES whose names start with "mitdb-" (rfind at 0 is a prefix test)
// and have no extension; with ec, a missing directory gives an empty list instead of throwing.
// Sorting fixes the order, so --records always picks the same first files.
std::vector<std::filesystem::path> SampleFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(VIREON_SAMPLES, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("mitdb-", 0) == 0 && entry.path().extension().empty()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A code this recorder expects instead of the configured one.
std::string Altered(std::string code) {
    // The result always differs from the input: "ABC" becomes "XBC", "XBC" becomes "YBC", and an
    // empty code becomes "X".
    if (code.empty()) return "X";
    code[0] = code[0] == 'X' ? 'Y' : 'X';
    return code;
}

// The command line as given.
struct Arguments {
    // These defaults are used when an option is not given; infoByte starts at 0x21, the same as
    // EmulatorConfig's default.
    std::string kind = "streaming";
    int records = 0;
    std::vector<std::string> files;
    int synthValues = 0;
    int infoByte = 0x21;
    std::vector<std::string> faultTexts;
    bool wrongCodes = false;
    std::string settingsFile;
    std::string writeSettings;
    double delaySeconds = 0;
    int baud = 0;
    bool keepLine = false;
    vireon::emulator::EmulatorConfig config;
};

void DefineOptions(CLI::App& app, Arguments& a) {
    // Set before the options are parsed, so leaving out --sessions means serving until
    // interrupted, not EmulatorConfig's one session.
    a.config.sessions = 0;
    app.add_option("--kind", a.kind, "streaming (older recorder) or command (newer recorder)")
        ->check(CLI::IsMember({"streaming", "command"}));
    app.add_option("--records", a.records, "Recordings held (default: one per file)");
    app.add_option("--file", a.files, "Raw record files to play (default: the sample recordings)");
    app.add_option("--synth", a.synthValues, "Play synthetic recordings of this many values each");
    app.add_option("--blocks-per-record", a.config.blocksPerRecord, "Command protocol: blocks per recording");
    app.add_option("--extra-blocks", a.config.extraBlocks,
                   "Command protocol: blocks after the last recording");
    // Only the emulator acts on the value; the cast in CompleteConfig keeps its low byte, so 289
    // becomes 33.
    app.add_option("--info-byte", a.infoByte,
                   "Command protocol: first info byte (rejected unless 1, 3, 32, 33, 50, 51)");
    app.add_option("--serial", a.config.serial, "Command protocol: serial number text");
    // May be given several times, once per command; a later entry for the same command replaces
    // the earlier one.
    app.add_option("--fault", a.faultTexts,
                   "COMMAND=LIST: replies to the command's successive requests, e.g. wake=silent,badcheck "
                   "(commands wake info serial unlockA unlockB params block block:N finish; "
                   "replies ok silent badcheck reject short)");
    app.add_option("--stop-after-block", a.config.stopAfterBlock,
                   "Command protocol: fall silent after this block");
    app.add_option("--stop-after-bytes", a.config.stopAfterStreamBytes,
                   "Streaming: fall silent after this many bytes");
    app.add_flag("--wrong-codes", a.wrongCodes, "Expect other access codes than the configured ones");
    app.add_flag("--endless-announce", a.config.endlessAnnounce,
                 "Announce without a pause and never listen (a line that never goes quiet)");
    app.add_option("--sessions", a.config.sessions,
                   "Downloads to serve before exiting (0 = until interrupted)");
    app.add_option("--delay", a.delaySeconds, "Seconds of silence before the recorder first speaks")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--baud", a.baud,
                   "Send at the pace of a serial line at this many baud, e.g. 115200 (default: as fast as "
                   "the line takes it)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--keep-line", a.keepLine,
                 "After the last download keep the line open and quiet until interrupted (the adapter stays "
                 "plugged in)");
    app.add_option("--settings", a.settingsFile,
                   "settings.json with the access codes (default: the data directory's)");
    app.add_option("--write-settings", a.writeSettings,
                   "Give this settings file the access codes it lacks (fresh random values) and exit; a file "
                   "that is not valid settings is refused and left unchanged");
}

// Kind, info byte, faults and access codes into the config; false (reported) on a bad --fault.
bool CompleteConfig(Arguments& a) {
    using namespace vireon;
    using namespace vireon::emulator;
    // IsMember already limits --kind to these two words.
    a.config.generation = a.kind == "command" ? RecorderGeneration::Command : RecorderGeneration::Streaming;
    a.config.infoByte = static_cast<uint8_t>(a.infoByte);
    // Truncates to whole milliseconds: 1.5 s gives 1500 ms and 0.0015 s gives 1 ms.
    a.config.startDelay = std::chrono::milliseconds(static_cast<int64_t>(a.delaySeconds * 1000));
    // 115200 baud gives 11520 bytes a second; below 10 baud the result is 0, which means unpaced.
    a.config.bytesPerSecond = a.baud / 10;  // 8 data bits, a start and a stop bit
    for (const std::string& text : a.faultTexts) {
        // The command name is the text before the first '='; it is not checked here, and
        // ParseFaultList checks only the reply words after it.
        const auto eq = text.find('=');
        std::vector<ReplyFault> list;
        if (eq == std::string::npos || !ParseFaultList(text.substr(eq + 1), list)) {
            std::fprintf(stderr, "vireon-recorder-emulator: bad --fault %s\n", text.c_str());
            return false;
        }
        a.config.faults[text.substr(0, eq)] = list;
    }
    // Without --settings the default settings are loaded; otherwise the named file is read through
    // SystemSettings.
    const DeviceSettings settings = a.settingsFile.empty()
                                        ? DeviceSettings::Load()
                                        : DeviceSettings::From(SystemSettings::LoadFile(a.settingsFile));
    // With --wrong-codes the recorder expects codes one character off, so a host using the
    // configured codes is refused.
    a.config.accessCodeA = a.wrongCodes ? Altered(settings.accessCodeA) : settings.accessCodeA;
    a.config.accessCodeB = a.wrongCodes ? Altered(settings.accessCodeB) : settings.accessCodeB;
    return true;
}

// The recordings to play: synthetic ones, the files named, or the samples. False
// (reported) when there are none.
bool LoadRecordings(Arguments& a) {
    using namespace vireon::emulator;
    // --synth takes precedence over --file: three recordings unless --records says otherwise,
    // seeded 1, 2, 3 in turn.
    if (a.synthValues > 0) {
        for (int i = 0; i < (a.records > 0 ? a.records : 3); ++i)
            a.config.recordings.push_back(SyntheticRecording(a.synthValues, static_cast<uint64_t>(i + 1)));
        return true;
    }
    std::vector<std::filesystem::path> paths(a.files.begin(), a.files.end());
    if (paths.empty()) paths = SampleFiles();
    const int count = a.records > 0 ? a.records : static_cast<int>(paths.size());
    a.config.recordings = RecordingsFromFiles(paths, count);
    if (a.config.recordings.empty()) {
        std::fprintf(stderr, "vireon-recorder-emulator: no recordings could be read\n");
        return false;
    }
    return true;
}

// Plays the recorder on a fresh pseudo-terminal, whose path goes to standard output.
int Serve(const vireon::emulator::EmulatorConfig& config, bool keepLine) {
    using namespace vireon::emulator;
    PseudoTerminal pty;
    if (!pty.Valid()) {
        std::fprintf(stderr, "vireon-recorder-emulator: cannot open a pseudo-terminal\n");
        return 1;
    }
    // The handlers are in place before the path is printed, so a signal sent once the host has the
    // path sets g_stop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Flushed at once because standard output may be a pipe, where the host waits for this first
    // line.
    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    RecorderEmulator emulator(config);
    emulator.Run(pty, g_stop);
    // Closing the line at once would drop what the program has not read yet; with
    // --keep-line it stays open until the emulator is interrupted.
    const auto closeAt = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!g_stop && (keepLine || std::chrono::steady_clock::now() < closeAt))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Statistics go to standard error, so standard output carries only the device path.
    const EmulatorStats stats = emulator.Stats();
    std::fprintf(stderr, "vireon-recorder-emulator: %d download(s) served\n", stats.sessionsDone);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Emulated Vireon handheld recorder on a pseudo-terminal"};
    Arguments arguments;
    DefineOptions(app, arguments);
    // Returns from main on a parse error or --help.
    CLI11_PARSE(app, argc, argv);

    // --write-settings takes precedence over everything else; success exits 0 whether or not codes
    // were written.
    if (!arguments.writeSettings.empty()) {
        const vireon::emulator::WriteSettingsResult written =
            vireon::emulator::WriteAccessCodes(arguments.writeSettings);
        if (!written.ok) {
            std::fprintf(stderr, "vireon-recorder-emulator: %s\n", written.error.c_str());
            return 1;
        }
        return 0;
    }
    // Configuration and recording errors exit with 2, apart from the 1 for a pseudo-terminal or
    // settings-file failure.
    if (!CompleteConfig(arguments) || !LoadRecordings(arguments)) return 2;
    return Serve(arguments.config, arguments.keepLine);
}
