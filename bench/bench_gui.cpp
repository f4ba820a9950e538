// Speed of the windows on Qt's offscreen platform:
// - the record list pane: selecting a user with 1,000 recordings until the record
//   list holds them, the database read included; two such users are selected in
//   turn, the way a person clicks from one to the other;
// - the analysis view: clicking another stored five-minute recording in the record
//   list until the analysis view has loaded it and painted its ECG page.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>

#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/records/FileList.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/views/Analysis.h"

namespace {

using namespace vireon;

constexpr int kRecordsPerUser = 1000;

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

// Blobs of a stored five-minute recording: the fixed-size ones, 75,000 ECG samples,
// 360 intervals with their trend and four 256-value spectra.
RecordBlobSet RealisticBlobs() {
    RecordBlobSet blobs;
    const size_t bytes[RecordBlobSet::ColumnCount] = {40, 224,       4 * 1024, 4 * 360, 24,
                                                      80, 4 * 75000, 1600,     4 * 360};
    for (size_t column = 0; column < RecordBlobSet::ColumnCount; ++column) {
        blobs.blobs[column].resize(bytes[column]);
        for (size_t i = 0; i < bytes[column]; ++i)
            blobs.blobs[column][i] = static_cast<unsigned char>(i * 31 + column);
    }
    return blobs;
}

// Two users with 1,000 recordings each in the data directory's database.
bool SeedDatabase() {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreateDefault()) return false;
    const RecordBlobSet blobs = RealisticBlobs();
    for (int u = 0; u < 2; ++u) {
        UserRecord user;
        user.id = "bench-" + std::to_string(u);
        user.name = user.id + "@example.org";
        user.sex = "Male";
        if (!db.InsertUser(user)) return false;
        DatabaseTransaction transaction(db, kCaptionInsert);
        for (int i = 0; i < kRecordsPerUser; ++i) {
            RecordSummary summary;
            summary.patientno = user.serialno;
            char name[32];
            std::snprintf(name, sizeof name, "20240305_%.4d_%.2d", i / 100, i % 100 + 1);
            summary.filename = name;
            summary.date = "2024/03/05";
            summary.time = "09:12";
            summary.hr = "72";
            summary.st = "0.10";
            summary.sdnn = "45";
            summary.type = "No";
            if (!db.InsertRecordRaw(summary, blobs)) return false;
        }
        if (!transaction.Commit()) return false;
    }
    return true;
}

void BM_SelectUserWithThousandRecords(benchmark::State& state) {
    vireon::test::TempDataHome home("vireon-bench-gui");
    if (!SeedDatabase()) {
        state.SkipWithError("the database could not be seeded");
        return;
    }
    NoBoxes boxes;
    CFileList pane(boxes);
    pane.resize(200, 600);
    pane.show();
    pane.OnInitialUpdate();
    QItemSelectionModel* selection = pane.UserView()->selectionModel();
    int row = 0;
    for (auto _ : state) {
        row = 1 - row;
        selection->setCurrentIndex(pane.UserView()->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();  // the list lays itself out and paints
        if (pane.Records().size() != static_cast<size_t>(kRecordsPerUser)) {
            state.SkipWithError("the record list was not filled");
            break;
        }
    }
    if (boxes.shown) state.SkipWithError("a message box was shown");
    state.counters["records"] = kRecordsPerUser;
}
BENCHMARK(BM_SelectUserWithThousandRecords)->Unit(benchmark::kMillisecond);

// The record list and the analysis view wired as in the main window, over the
// sample recordings stored for one user; the view is painted after each click.
void BM_SwitchRecord(benchmark::State& state) {
    vireon::test::TempDataHome home("vireon-bench-switch");
    {
        StderrReporter reporter;
        CRecordDatabase db(reporter);
        UserRecord user;
        user.id = "bench-switch";
        user.name = "switch@example.org";
        if (!db.OpenOrCreateDefault() || !db.InsertUser(user)) {
            state.SkipWithError("the database could not be made");
            return;
        }
        db.Close();
        FileProcessOptions options;
        options.deleteRawFiles = false;
        const FileProcessResult result = FileProcess(vireon::test::SampleRecordings(VIREON_SAMPLES),
                                                     user.serialno, DefaultDatabasePath(), reporter, options);
        if (!result.stored || result.records.size() < 2) {
            state.SkipWithError("the sample recordings could not be stored");
            return;
        }
    }
    NoBoxes boxes;
    QWidget window;
    window.resize(1024, 700);
    CFileList list(boxes, &window);
    list.setGeometry(0, 0, 200, 700);
    CAnalysis view(boxes, &window);
    view.setGeometry(200, 0, 824, 700);
    CFileList::Links links;
    links.showRecord = [&view](const RecordSummary& record) { view.ShowRecord(record); };
    links.saveShownRecord = [&view] { view.SaveCurrentRecord(); };
    list.SetLinks(std::move(links));
    window.show();
    list.OnInitialUpdate();
    QApplication::processEvents();
    QItemSelectionModel* selection = list.RecordView()->selectionModel();
    int row = 0;
    for (auto _ : state) {
        row = 1 - row;
        selection->setCurrentIndex(list.RecordView()->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view.repaint();
        if (view.Document().Record().serialno != list.Records()[static_cast<size_t>(row)].serialno) {
            state.SkipWithError("the analysis view did not show the clicked record");
            break;
        }
    }
    if (boxes.shown) state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_SwitchRecord)->Unit(benchmark::kMillisecond);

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
