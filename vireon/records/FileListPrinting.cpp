// CFileList: printing and print preview of the marked records' report pages, two
// pages per record (the ECG page, then the HRV page). The print dialog runs on the
// UI thread; the pages are then drawn off it behind the progress window. The
// preview draws them when it asks, in the colour set; a printer gets the grey set
// unless it prints in colour.
#include <memory>
#include <vector>

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "vireon/records/BackgroundTask.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

constexpr int kPagesPerRecord = 2;

std::shared_ptr<QPrinter> NewReportPrinter() {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(QStringLiteral("Vireon ECG report"));
    return printer;
}

}  // namespace

PrintDialogs PrintDialogs::Desktop() {
    PrintDialogs dialogs;
    dialogs.print = [](QWidget* parent, QPrinter& printer, int pages) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pages);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.preview = [](QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&paint](QPrinter* target) { paint(*target); });
        dialog.exec();
    };
    return dialogs;
}

void CFileList::SetReportOutputs(ReportOutputs outputs) { reportOutputs_ = std::move(outputs); }

void CFileList::SetPrintDialogs(PrintDialogs dialogs) { printDialogs_ = std::move(dialogs); }

std::vector<int32_t> CFileList::MarkedSerials() const {
    std::vector<int32_t> serials;
    for (const RecordSummary& record : marked_) serials.push_back(record.serialno);
    return serials;
}

void CFileList::PrintMarkedRecords() {
    if (CollectMarkedRecords() == 0 || !reportOutputs_.print) return;
    const std::vector<int32_t> serials = MarkedSerials();
    std::shared_ptr<QPrinter> printer = NewReportPrinter();
    if (!printDialogs_.print(this, *printer, kPagesPerRecord * static_cast<int>(serials.size()))) return;
    const bool colour = printer->colorMode() == QPrinter::Color;
    const fs::path database = DefaultDatabasePath();

    auto reports = std::make_shared<CollectingReporter>();
    auto* task = new BackgroundTask(this, QStringLiteral("Print"), QStringLiteral("Printing.."));
    task->Window().SetPercent(0);
    task->Start(
        [print = reportOutputs_.print, printer, database, serials, colour,
         reports](const BackgroundTask::Progress& progress) {
            print(*printer, database, serials, colour, *reports, progress);
        },
        [this, reports] { ShowReports(*reports); });
}

// The preview asks for the pages again when its page set-up changes.
void CFileList::PreviewMarkedRecords() {
    if (CollectMarkedRecords() == 0 || !reportOutputs_.print) return;
    const std::vector<int32_t> serials = MarkedSerials();
    std::shared_ptr<QPrinter> printer = NewReportPrinter();
    const fs::path database = DefaultDatabasePath();
    printDialogs_.preview(this, *printer, [this, serials, database](QPrinter& target) {
        CollectingReporter reports;
        reportOutputs_.print(target, database, serials, true, reports, {});
        ShowReports(reports);
    });
}

}  // namespace vireon
