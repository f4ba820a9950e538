// Speed of the printed report: both pages of one stored five-minute recording
// (mitdb-100) drawn into a PDF file in memory, the way a print job or the PDF
// export draws them (the record is loaded once; only the drawing is measured);
// and the PDF export of 10 and 100 marked records into one file, loading each
// record from the database, with the resident memory it needs on top of what the
// program held before (it must not grow with the number of records).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
#include "vireon/views/ReportOutput.h"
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

// The resident set of the process now, in MB.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A database holding the stored mitdb-100 recording `copies` times.
bool StoreCopies(const std::filesystem::path& folder, int copies, std::vector<int32_t>& serials) {
    const std::filesystem::path database = folder / "database.db";
    StderrReporter reporter;
    UserRecord user;
    user.id = "bench-marked";
    user.name = "marked@example.org";
    {
        CRecordDatabase db(reporter);
        if (!db.OpenOrCreate(database) || !db.InsertUser(user)) return false;
    }
    std::vector<std::filesystem::path> recording;
    for (const auto& file : vireon::test::SampleRecordings(VIREON_SAMPLES))
        if (file.filename().string().starts_with("mitdb-100")) recording.push_back(file);
    FileProcessOptions options;
    options.deleteRawFiles = false;
    options.workDirectory = folder / "work";
    options.rejectedDirectory = folder / "rejected";
    std::filesystem::create_directories(options.workDirectory);
    const FileProcessResult stored = FileProcess(recording, user.serialno, database, reporter, options);
    if (!stored.stored || stored.records.empty()) return false;
    CRecordDatabase db(reporter);
    std::optional<StoredRecordRow> row;
    if (!db.OpenExisting(database) || !db.LoadRecordRaw(stored.records.front().serialno, row) || !row)
        return false;
    serials.push_back(stored.records.front().serialno);
    for (int i = 1; i < copies; ++i) {
        if (!db.InsertRecordRaw(row->summary, row->blobs)) return false;
        serials.push_back(static_cast<int32_t>(db.LastSerial("Records")));
    }
    return true;
}

void BM_MarkedRecordsIntoOnePdf(benchmark::State& state) {
    vireon::test::TempFolder folder("vireon-bench-marked");
    std::vector<int32_t> serials;
    if (!StoreCopies(folder.Path(), static_cast<int>(state.range(0)), serials)) {
        state.SkipWithError("the records could not be stored");
        return;
    }
    const std::filesystem::path pdf = folder.Path() / "report.pdf";
    StderrReporter reporter;
    double before = 0, peak = 0;
    for (auto _ : state) {
        before = ResidentMb();
        peak = before;
        const bool written = WriteReportPdf(folder.Path() / "database.db", serials, pdf, reporter,
                                            [&peak](int) { peak = std::max(peak, ResidentMb()); });
        if (!written) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
    }
    state.counters["records"] = static_cast<double>(serials.size());
    state.counters["rss_before_mb"] = before;
    state.counters["rss_peak_mb"] = peak;
    state.counters["rss_growth_mb"] = peak - before;
    state.counters["pdf_mb"] = static_cast<double>(std::filesystem::file_size(pdf)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MarkedRecordsIntoOnePdf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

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
