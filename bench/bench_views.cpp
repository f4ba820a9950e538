// Speed of the analysis view's pages on Qt's offscreen platform: one repaint of
// the ECG page (the whole page drawn off screen: tachogram, strip, beats and
// interval values) for a stored five-minute recording.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QImage>

#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/EcgPage.h"

namespace {

using namespace vireon;

// Message boxes that must not appear while measuring.
class NoBoxes final : public MessageBoxes {
public:
    void Show(const QString& caption, const QString& text, ReportIcon) override {
        std::fprintf(stderr, "unexpected box: %s: %s\n", qPrintable(caption), qPrintable(text));
        shown = true;
    }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool shown = false;
};

// The sample recordings stored for one user in the data directory's database;
// the serial number of the first, or none.
std::optional<int32_t> StoreSamples() {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    UserRecord user;
    user.id = "bench-views";
    user.name = "views@example.org";
    if (!db.OpenOrCreateDefault() || !db.InsertUser(user)) return std::nullopt;
    db.Close();
    FileProcessOptions options;
    options.deleteRawFiles = false;
    const FileProcessResult result = FileProcess(test::SampleRecordings(VIREON_SAMPLES), user.serialno,
                                                 DefaultDatabasePath(), reporter, options);
    if (!result.stored || result.records.empty()) return std::nullopt;
    return result.records.front().serialno;
}

// The page at its size in a 1024 x 768 main window, rendered whole as a repaint does.
void BM_RepaintEcgPage(benchmark::State& state) {
    test::TempDataHome home("vireon-bench-views");
    const std::optional<int32_t> serialno = StoreSamples();
    if (!serialno) {
        state.SkipWithError("the sample recordings could not be stored");
        return;
    }
    NoBoxes boxes;
    CAnalysis view(boxes);
    view.resize(824, 680);
    view.show();
    RecordSummary item;
    item.serialno = *serialno;
    view.ShowRecord(item);
    if (view.Document().Record().length != 75000) {
        state.SkipWithError("the record is not a five-minute recording");
        return;
    }
    const auto* page = static_cast<const CEcgPage*>(view.PageAt(CAnalysis::kEcgPage));
    for (auto _ : state) {
        const QImage image = page->Render();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (boxes.shown) state.SkipWithError("a message box was shown");
    state.counters["beats"] = static_cast<double>(view.Document().Beats().size());
}
BENCHMARK(BM_RepaintEcgPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// A QApplication on the offscreen platform around Google Benchmark.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
