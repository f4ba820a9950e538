// CFileList: the marked records' report pages as files: two pictures per record
// into a chosen folder (Save to picture), or one PDF file (File > Export report as
// PDF). The window picks the folder or the file; the pages are drawn and written
// off the UI thread behind the progress window.
#include <memory>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "vireon/records/BackgroundTask.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

void CFileList::SavePicturesOfMarkedRecords() {
    if (CollectMarkedRecords() == 0 || !reportOutputs_.writePictures) return;
    const QString folder =
        pickers_.folder(this, QStringLiteral("Save HRV results to...."), LastExportFolder());
    if (folder.isEmpty()) return;
    RememberExportFolder(folder);
    const std::vector<int32_t> serials = MarkedSerials();
    const fs::path database = DefaultDatabasePath();
    const fs::path target = ToCore(folder);

    auto reports = std::make_shared<CollectingReporter>();
    auto* task = new BackgroundTask(this, QStringLiteral("Save as.."), QStringLiteral("Saving data.."));
    task->Window().SetPercent(0);
    task->Start(
        [write = reportOutputs_.writePictures, database, serials, target,
         reports](const BackgroundTask::Progress& progress) {
            write(database, serials, target, *reports, progress, nullptr);
        },
        [this, reports] { ShowReports(*reports); });
}

void CFileList::ExportReportPdf() {
    if (CollectMarkedRecords() == 0 || !reportOutputs_.writePdf) return;
    const QString title = QStringLiteral("Export report as PDF");
    QString chosen =
        pickers_.saveFile(this, title, QDir(LastExportFolder()).filePath(QStringLiteral("report.pdf")),
                          QStringLiteral("PDF document (*.pdf)"));
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".pdf");
    RememberExportFolder(QFileInfo(chosen).absolutePath());
    const std::vector<int32_t> serials = MarkedSerials();
    const fs::path database = DefaultDatabasePath();
    const fs::path target = ToCore(chosen);

    auto reports = std::make_shared<CollectingReporter>();
    auto* task = new BackgroundTask(this, title, QStringLiteral("Writing the report.."));
    task->Window().SetPercent(0);
    task->Start(
        [write = reportOutputs_.writePdf, database, serials, target,
         reports](const BackgroundTask::Progress& progress) {
            write(database, serials, target, *reports, progress);
        },
        [this, reports] { ShowReports(*reports); });
}

}  // namespace vireon
