// Device link figures, through a real pseudo-terminal at full speed:
//   - streaming download of 10 recordings of 37629 values (older recorder),
//   - command-protocol download of the same data (newer recorder),
//   - CPU time of an idle listener (adapter present, no recorder) over 10 s.
// The recorder is the vireon-recorder-emulator program, started per download.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "vireon/common/SystemSettings.h"
#include "vireon/device/DeviceSettings.h"
#include "vireon/device/DownloadRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vireon;

fs::path EmulatorProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "recorder-emulator" /
           "vireon-recorder-emulator";
}

// A private data directory, so the emulator and the download share settings.json
// defaults and nothing touches the user's own.
const fs::path& BenchHome() {
    static const test::TempDataHome home("vireon-bench-device");
    static const bool written = [] {
        // Access codes of this bench's own, shared by the emulator and the download.
        DeviceSettings codes = DeviceSettings::Defaults();
        codes.accessCodeA = "BENCHAB";
        codes.accessCodeB = "24681357";
        SystemSettings file;
        codes.StoreInto(file);
        return file.Save(home / "settings.json");
    }();
    static const fs::path none;
    return written ? home.Path() : none;
}

// The emulator as a child process; its first output line is the line's path.
class EmulatorProcess {
public:
    explicit EmulatorProcess(const std::vector<std::string>& args) : process_(Command(args), {}) {
        if (!process_.ReadLine(path_, std::chrono::seconds(10))) path_.clear();
    }
    const std::string& Path() const { return path_; }

private:
    static std::vector<std::string> Command(const std::vector<std::string>& args) {
        std::vector<std::string> command = {EmulatorProgram().string()};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    test::ChildProcess process_;
    std::string path_;
};

class TimedProgress final : public DownloadProgress {
public:
    void Begin(const std::string&, int) override { begin = Clock::now(); }
    void End() override { end = Clock::now(); }
    Clock::time_point begin, end;
};

// One download from an emulated recorder; returns the seconds from the start of the
// transfer to its end, or a negative value when it failed.
double Download(const std::string& kind, int& files) {
    if (BenchHome().empty()) return -1;
    EmulatorProcess recorder({"--kind", kind, "--synth", "37629", "--records", "10", "--sessions", "1"});
    if (recorder.Path().empty()) return -1;
    NullReporter reporter;
    TimedProgress progress;
    DownloadRunOptions options;
    options.fixedDevice = recorder.Path();
    options.workDirectory = BenchHome();
    options.settings = DeviceSettings::Load();
    options.store = [&files](const std::vector<fs::path>& list, const DownloadUser&) {
        files = static_cast<int>(list.size());
        for (const auto& f : list) fs::remove(f);
        return FileProcessResult{};
    };
    DownloadRunHooks hooks;
    hooks.progress = &progress;
    std::promise<DownloadOutcome> ended;
    std::atomic<bool> once{false};
    hooks.ended = [&](const DownloadAttempt& attempt) {
        if (!once.exchange(true)) ended.set_value(attempt.outcome);
    };
    DownloadRun run(reporter, options, hooks);
    run.SetUser(DownloadUser{"bench", 1});
    run.Start();
    std::future<DownloadOutcome> outcome = ended.get_future();
    if (outcome.wait_for(std::chrono::seconds(120)) != std::future_status::ready) return -1;
    if (outcome.get() != DownloadOutcome::Processed) return -1;
    run.Shutdown();
    return std::chrono::duration<double>(progress.end - progress.begin).count();
}

void RunDownloads(benchmark::State& state, const std::string& kind) {
    BenchHome();
    for (auto _ : state) {
        int files = 0;
        const double seconds = Download(kind, files);
        if (seconds < 0 || files != 10) {
            state.SkipWithError("download failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["values"] = 10 * 37629;
}

void BM_StreamingDownload10x37629(benchmark::State& state) { RunDownloads(state, "streaming"); }
void BM_CommandDownload10x37629(benchmark::State& state) { RunDownloads(state, "command"); }

double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An adapter with no recorder talking: the listener holds the port and waits.
void BM_IdleListenerCpu10s(benchmark::State& state) {
    BenchHome();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int keep = ::open(name, O_RDWR | O_NOCTTY);  // keeps the line up between reopens
    double cpuPercent = 0;
    for (auto _ : state) {
        NullReporter reporter;
        DownloadRunOptions options;
        options.fixedDevice = name;
        options.workDirectory = BenchHome();
        options.settings = DeviceSettings::Load();
        DownloadRun run(reporter, options, DownloadRunHooks{});
        run.SetUser(DownloadUser{"bench", 1});
        run.Start();
        // Let discovery start the listener, then measure 10 s of listening.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        run.Shutdown();
        cpuPercent = 100.0 * cpu / wall;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_percent_of_core"] = cpuPercent;
    if (keep >= 0) ::close(keep);
    ::close(master);
}

}  // namespace

BENCHMARK(BM_StreamingDownload10x37629)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CommandDownload10x37629)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdleListenerCpu10s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
