// Speed of the printed report: both pages of one stored five-minute recording
// (mitdb-100) drawn into a PDF file in memory, the way a print job or the PDF
// export draws them. The record is loaded once; only the drawing is measured.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include "tests/support/SampleRecordings.h"
#include "tests/support/TempFolder.h"
#include "vireon/analysis/ReportData.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/views/ReportPrinter.h"

namespace {

using namespace vireon;

void BM_ReportPagesIntoPdf(benchmark::State& state) {
    vireon::test::TempFolder folder("vireon-bench-report");
    const std::filesystem::path database = folder.Path() / "database.db";
    StderrReporter reporter;
    UserRecord user;
    user.id = "bench-report";
    user.name = "bench@example.org";
    {
        CRecordDatabase db(reporter);
        if (!db.OpenOrCreate(database) || !db.InsertUser(user)) {
            state.SkipWithError("the database could not be made");
            return;
        }
    }
    std::vector<std::filesystem::path> recording;
    for (const auto& file : vireon::test::SampleRecordings(VIREON_SAMPLES))
        if (file.filename().string().starts_with("mitdb-100")) recording.push_back(file);
    FileProcessOptions options;
    options.deleteRawFiles = false;
    options.workDirectory = folder.Path() / "work";
    options.rejectedDirectory = folder.Path() / "rejected";
    std::filesystem::create_directories(options.workDirectory);
    const FileProcessResult stored = FileProcess(recording, user.serialno, database, reporter, options);
    ReportData data;
    if (!stored.stored || stored.records.empty() ||
        !LoadReportData(database, stored.records.front().serialno, reporter, data)) {
        state.SkipWithError("the recording could not be stored");
        return;
    }
    const CReportPrinter printer({ReportFontSet::Printing, ReportColourSet::Colour});
    size_t bytes = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        printer.PrintRecord(painter, writer, data, false);
        painter.end();
        bytes = static_cast<size_t>(pdf.size());
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportPagesIntoPdf)->Unit(benchmark::kMillisecond)->Repetitions(7);

}  // namespace

// A QGuiApplication on the offscreen platform around Google Benchmark.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
