// The processing pipeline end to end: raw record files through signal processing,
// HRV analysis and derived files into the database.
//   BM_PipelineOneRecording   one five-minute recording (MIT-BIH) into the database
//   BM_PipelineBatch/100/J    a batch of 100 recordings with J threads
//   BM_PipelineBatchMemory/N  peak resident memory of a child process that stores
//                             a batch of N recordings (counter peakMB)
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/common/ProgramMemory.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace fs = std::filesystem;
using namespace vireon;

namespace {

// The pipeline runs with the allocator set up as the programs set it.
const bool kProgramMemory = (UseProgramMemorySettings(), true);

// The real five-minute recordings: the MIT-BIH segments of the test data, or
// the project's samples when those are not there.
std::vector<fs::path> RealRecordings() {
    std::vector<fs::path> found;
    for (const fs::path& dir : {fs::path(VIREON_TEST_DATA) / "mitdb", fs::path(VIREON_SAMPLES)}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().filename().string().starts_with("mitdb-") &&
                !e.path().has_extension())
                found.push_back(e.path());
        if (!found.empty()) break;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A scratch folder with 100 five-minute recordings (the real ones, repeated), made once.
class Scratch {
public:
    Scratch() {
        fs::create_directories(root_ / "raw");
        fs::create_directories(root_ / "work");
        const std::vector<fs::path> real = RealRecordings();
        for (size_t i = 0; i < 100 && !real.empty(); ++i) {
            const fs::path p = root_ / "raw" / ("ECG File " + std::to_string(i + 1));
            fs::copy_file(real[i % real.size()], p, fs::copy_options::overwrite_existing);
            files_.push_back(p);
        }
    }
    const std::vector<fs::path>& Files() const { return files_; }
    fs::path Work() const { return root_ / "work"; }

    // A new database with one user; returns the user's serial number.
    int32_t FreshDatabase(const fs::path& file) const {
        std::error_code ec;
        fs::remove(file, ec);
        NullReporter quiet;
        CRecordDatabase db(quiet);
        if (!db.OpenOrCreate(file)) return 0;
        UserRecord user;
        user.id = "bench";
        db.InsertUser(user);
        return user.serialno;
    }
    fs::path Database(const std::string& name) const { return root_ / name; }

private:
    test::TempFolder folder_{"vireon-bench"};
    const fs::path root_ = folder_.Path();
    std::vector<fs::path> files_;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

FileProcessOptions Options(int jobs) {
    FileProcessOptions o;
    o.deleteRawFiles = false;
    o.jobs = jobs;
    o.workDirectory = TheScratch().Work();
    o.rejectedDirectory = TheScratch().Work() / "rejected";
    return o;
}

void BM_PipelineOneRecording(benchmark::State& state) {
    Scratch& s = TheScratch();
    if (s.Files().empty()) return state.SkipWithError("no recordings");
    const fs::path db = s.Database("one.db");
    const int32_t owner = s.FreshDatabase(db);
    NullReporter quiet;
    const std::vector<fs::path> list = {s.Files().front()};
    for (auto _ : state) {
        const FileProcessResult r = FileProcess(list, owner, db, quiet, Options(1));
        if (!r.stored) state.SkipWithError("not stored");
    }
}
BENCHMARK(BM_PipelineOneRecording)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PipelineBatch(benchmark::State& state) {
    Scratch& s = TheScratch();
    const auto count = static_cast<size_t>(state.range(0));
    if (s.Files().size() < count) return state.SkipWithError("no recordings");
    const int jobs = static_cast<int>(state.range(1));
    const std::vector<fs::path> list(s.Files().begin(),
                                     s.Files().begin() + static_cast<std::ptrdiff_t>(count));
    const fs::path db = s.Database("batch.db");
    NullReporter quiet;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t owner = s.FreshDatabase(db);
        state.ResumeTiming();
        const FileProcessResult r = FileProcess(list, owner, db, quiet, Options(jobs));
        if (!r.stored || r.records.size() != count) state.SkipWithError("not stored");
    }
    state.counters["recordings/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PipelineBatch)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Peak memory is measured in a child process, so each batch size starts from the
// same baseline and the high-water mark of earlier benchmarks does not count.
void BM_PipelineBatchMemory(benchmark::State& state) {
    Scratch& s = TheScratch();
    const auto count = static_cast<size_t>(state.range(0));
    if (s.Files().size() < count) return state.SkipWithError("no recordings");
    const std::vector<fs::path> list(s.Files().begin(),
                                     s.Files().begin() + static_cast<std::ptrdiff_t>(count));
    const fs::path db = s.Database("memory.db");
    double peakMb = 0;
    for (auto _ : state) {
        const int32_t owner = s.FreshDatabase(db);
        const pid_t child = ::fork();
        if (child == 0) {
            NullReporter quiet;
            const FileProcessResult r = FileProcess(list, owner, db, quiet, Options(2));
            ::_exit(r.stored && r.records.size() == count ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child batch failed");
            break;
        }
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    }
    state.counters["peakMB"] = peakMb;
}
BENCHMARK(BM_PipelineBatchMemory)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
