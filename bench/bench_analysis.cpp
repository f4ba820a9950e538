// Speed of the analysis document on the five-minute sample recordings: the
// re-analysis after one beat edit, and showing another record.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace {

using namespace vireon;

// The sample recordings stored once in a database of a temporary data directory.
struct Archive {
    test::TempDataHome home{"vireon-bench-analysis"};
    std::vector<int32_t> serials;

    Archive() {
        NullReporter reporter;
        CRecordDatabase db(reporter);
        if (!db.OpenOrCreateDefault()) std::abort();
        UserRecord user;
        user.id = "B-1";
        user.name = "bench@example.org";
        if (!db.InsertUser(user)) std::abort();
        db.Close();
        FileProcessOptions options;
        options.deleteRawFiles = false;
        const FileProcessResult result = FileProcess(test::SampleRecordings(VIREON_SAMPLES), user.serialno,
                                                     DefaultDatabasePath(), reporter, options);
        if (!result.stored || result.records.size() < 2) std::abort();
        for (const RecordSummary& s : result.records) serials.push_back(s.serialno);
    }
};

Archive& TheArchive() {
    static Archive archive;
    return archive;
}

// One toggle of an interval's type and the analysis with a new trend, for each
// detrending method (smoothness priors with the largest lambda).
void BM_RecalculateAfterOneEdit(benchmark::State& state) {
    NullReporter reporter;
    AnalysisDocument doc(reporter);
    if (!doc.Load(TheArchive().serials[0])) std::abort();
    AnalysisConfig config = doc.Record().config;
    config.Method = static_cast<int32_t>(state.range(0));
    config.Lamda = 500;
    if (doc.SetConfig(config)) std::abort();
    for (auto _ : state) {
        doc.ToggleBeat(40);
        doc.Recalculate(true);
        benchmark::DoNotOptimize(doc.Record().hrv);
        state.PauseTiming();
        doc.Undo();
        state.ResumeTiming();
    }
    state.counters["intervals"] = doc.Record().intervalCount;
}
BENCHMARK(BM_RecalculateAfterOneEdit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The spectra again after a band change, the trend kept.
void BM_RecalculateSpectra(benchmark::State& state) {
    NullReporter reporter;
    AnalysisDocument doc(reporter);
    if (!doc.Load(TheArchive().serials[0])) std::abort();
    for (auto _ : state) {
        doc.RecalculateSpectra();
        benchmark::DoNotOptimize(doc.Record().hrv);
    }
}
BENCHMARK(BM_RecalculateSpectra)->Unit(benchmark::kMillisecond);

// Showing another record (the current one has nothing pending): one database
// connection, the row and its arrays.
void BM_ShowAnotherRecord(benchmark::State& state) {
    NullReporter reporter;
    AnalysisDocument doc(reporter);
    const std::vector<int32_t>& serials = TheArchive().serials;
    size_t next = 0;
    for (auto _ : state) {
        if (!doc.Show(serials[next])) std::abort();
        next = (next + 1) % serials.size();
    }
}
BENCHMARK(BM_ShowAnotherRecord)->Unit(benchmark::kMillisecond);

}  // namespace
