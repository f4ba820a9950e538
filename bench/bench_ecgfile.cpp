// Standard ECG files.
//   BM_AnalyzeBatch/J     `vireon-cli analyze --format jsonl --jobs J` over 100
//                         five-minute EDF files at 360 per second (counter filesPerSecond)
//   BM_ImportEcg/H        import of an H-hour two-lead EDF file at 250 per second
//                         (12 pieces an hour) by a child process: its time and peak
//                         resident memory (counter peakMB), which must not grow with H
#include <benchmark/benchmark.h>

#include <edflib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "tools/ecg-synth/EcgSynth.h"
#include "vireon/common/Reporter.h"
#include "vireon/ecgfile/EcgImport.h"
#include "vireon/record/RawRecordFile.h"
#include "vireon/storage/RecordDatabase.h"

namespace fs = std::filesystem;
using namespace vireon;

namespace {

// Millivolts of a raw segment at `rate` per second (linear between the 125/s
// samples; enough for timing).
std::vector<double> Upsampled(const std::vector<float>& counts, int rate) {
    const size_t n = counts.size() * static_cast<size_t>(rate) / 125;
    std::vector<double> mv(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 125.0 / rate;
        const auto k = static_cast<size_t>(t);
        const double a = counts[std::min(k, counts.size() - 1)],
                     b = counts[std::min(k + 1, counts.size() - 1)];
        mv[i] = ((a + (b - a) * (t - static_cast<double>(k))) - 1838.0) / 943.0;
    }
    return mv;
}

// An EDF+ file of `seconds` one-second records, each lead filled by `value(lead, i)`.
template <typename Value>
bool WriteEdf(const fs::path& file, int leads, int rate, int64_t seconds, Value value) {
    const int h = edfopen_file_writeonly(file.c_str(), EDFLIB_FILETYPE_EDFPLUS, leads);
    if (h < 0) return false;
    for (int s = 0; s < leads; ++s) {
        edf_set_samplefrequency(h, s, rate);
        edf_set_physical_maximum(h, s, 5.0);
        edf_set_physical_minimum(h, s, -5.0);
        edf_set_digital_maximum(h, s, 32767);
        edf_set_digital_minimum(h, s, -32768);
        edf_set_label(h, s, s == 0 ? "ECG I" : "ECG II");
        edf_set_physical_dimension(h, s, "mV");
    }
    edf_set_startdatetime(h, 2024, 5, 6, 7, 0, 0);
    std::vector<double> record(static_cast<size_t>(rate));
    bool ok = true;
    for (int64_t sec = 0; sec < seconds && ok; ++sec)
        for (int s = 0; s < leads; ++s) {
            for (int j = 0; j < rate; ++j) record[static_cast<size_t>(j)] = value(s, sec * rate + j);
            ok = edfwrite_physical_samples(h, record.data()) == 0;
        }
    return edfclose_file(h) == 0 && ok;
}

class Scratch {
public:
    Scratch() {
        const std::vector<fs::path> real =
            vireon::test::SampleRecordings(fs::path(VIREON_TEST_DATA) / "mitdb");
        for (size_t i = 0; i < 100 && !real.empty(); ++i) {
            RawRecord r;
            if (ReadRawRecordFile(real[i % real.size()], r) != FileStatus::Ok) break;
            const std::vector<double> mv = Upsampled(r.input, 360);
            const fs::path file = folder_.Path() / ("segment-" + std::to_string(i + 1) + ".edf");
            if (!WriteEdf(file, 1, 360, 300, [&](int, int64_t k) { return mv[static_cast<size_t>(k)]; }))
                break;
            files_.push_back(file.string());
        }
    }
    const std::vector<std::string>& Files() const { return files_; }
    const fs::path& Path() const { return folder_.Path(); }

private:
    vireon::test::TempFolder folder_{"vireon-bench-ecgfile"};
    std::vector<std::string> files_;
};

Scratch& TheScratch() {
    static Scratch s;
    return s;
}

void BM_AnalyzeBatch(benchmark::State& state) {
    Scratch& s = TheScratch();
    if (s.Files().size() < 100) return state.SkipWithError("no recordings");
    std::vector<std::string> argv = {VIREON_CLI, "analyze", "--format",
                                     "jsonl",    "--jobs",  std::to_string(state.range(0))};
    argv.insert(argv.end(), s.Files().begin(), s.Files().end());
    for (auto _ : state) {
        vireon::test::ChildProcess child(argv, {"VIREON_HOME=" + (s.Path() / "home").string()});
        const vireon::test::ProcessResult r = child.Finish(std::chrono::minutes(10));
        if (r.exitCode != 0) return state.SkipWithError(("analyze failed: " + r.err).c_str());
    }
    state.counters["filesPerSecond"] =
        benchmark::Counter(100.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyzeBatch)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The file is written once per length; the import runs in a child process so its
// peak memory is its own.
void BM_ImportEcg(benchmark::State& state) {
    const int64_t hours = state.range(0);
    Scratch& s = TheScratch();
    const fs::path file = s.Path() / ("day-" + std::to_string(hours) + "h.edf");
    // One synthetic hour at 125 per second, repeated, carried to 250 per second.
    synth::SynthOptions options;
    options.samples = 3600 * 125;
    const std::vector<float> hour = synth::Synthesize(options).samples;
    const int64_t perHour = 3600 * 250;
    if (!WriteEdf(file, 2, 250, hours * 3600, [&](int lead, int64_t k) {
            const auto i = static_cast<size_t>((k % perHour) / 2);
            const double mv = (static_cast<double>(hour[i]) - 1838.0) / 943.0;
            return lead == 0 ? mv : 0.8 * mv;
        }))
        return state.SkipWithError("cannot write the file");
    const fs::path db = s.Path() / ("import-" + std::to_string(hours) + ".db");
    double peakMb = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(db, ec);
        NullReporter quiet;
        int32_t owner = 0;
        {
            CRecordDatabase d(quiet);
            UserRecord u;
            u.id = "B1";
            if (!d.OpenOrCreate(db) || !d.InsertUser(u)) return state.SkipWithError("no database");
            owner = u.serialno;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            EcgImportOptions io;
            io.jobs = 2;
            io.workDirectory = s.Path() / ("work-" + std::to_string(hours));
            fs::create_directories(io.workDirectory);
            const EcgImportResult r = ImportEcgFile(file, owner, db, quiet, io);
            ::_exit(r.file.error.empty() && r.stored.records.size() == static_cast<size_t>(hours * 12) ? 0
                                                                                                       : 1);
        }
        int status = 0;
        struct rusage usage {};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return state.SkipWithError("the import failed");
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peakMB"] = peakMb;
    state.counters["pieces"] = static_cast<double>(hours * 12);
    std::error_code ec;
    fs::remove(file, ec);
}
BENCHMARK(BM_ImportEcg)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
