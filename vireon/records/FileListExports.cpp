// CFileList: the spreadsheet exports (the marked records, or every record of the
// users ticked in the export dialog) and the RR-interval export of the marked
// records. The windows pick the file or folder and show the outcome; the core
// writes the files on a BackgroundTask behind the progress window.
#include "vireon/records/FileListExports.h"

#include <memory>
#include <vector>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "vireon/common/MessageCaptions.h"
#include "vireon/exports/HrvSpreadsheetExport.h"
#include "vireon/exports/IntervalExport.h"
#include "vireon/records/BackgroundTask.h"
#include "vireon/records/ExportHrvDlg.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

const char* const kExcelCaption = "Export to Excel";

QString& LastFolder() {
    static QString folder = QDir::homePath();
    return folder;
}

}  // namespace

ExportPickers ExportPickers::Desktop() {
    ExportPickers pickers;
    pickers.saveFile = [](QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    pickers.folder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    };
    pickers.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return pickers;
}

QString LastExportFolder() { return LastFolder(); }

void RememberExportFolder(const QString& folder) { LastFolder() = folder; }

void CFileList::SetExportPickers(ExportPickers pickers) { pickers_ = std::move(pickers); }

void CFileList::ShowReports(const CollectingReporter& reports) {
    for (const CollectingReporter::Entry& entry : reports.Entries())
        boxes_.Show(FromCore(entry.caption), FromCore(entry.text), entry.icon);
}

void CFileList::OpenExportHrvDialog() {
    std::vector<UserRecord> users;
    {
        CRecordDatabase db(reporter_);
        if (db.OpenOrCreateDefault() && !db.LoadUsers(users)) users.clear();
    }
    CExportHrvDlg dialog(
        std::move(users),
        [this](const std::vector<UserRecord>& chosen, QWidget* window) { ExportHrvToExcel(chosen, window); },
        this);
    runDialog_(dialog);
}

void CFileList::ExportHrvToExcel(const std::vector<UserRecord>& users, QWidget* window) {
    if (links_.saveShownRecord) links_.saveShownRecord();
    const fs::path database = DefaultDatabasePath();
    RunSpreadsheetExport(window, [database, users](const fs::path& target, Reporter& reporter,
                                                   const ExportProgress& progress) {
        return ExportUsersToSpreadsheet(database, users, target, reporter, progress);
    });
}

// CollectMarkedRecords has the analysis view store its pending edits.
void CFileList::ExportMarkedToExcel() {
    if (CollectMarkedRecords() == 0) return;
    if (selectedUser_ < 0 || selectedUser_ >= static_cast<int>(Users().size())) return;
    const UserRecord user = Users()[static_cast<size_t>(selectedUser_)];
    std::vector<int32_t> serials;
    for (const RecordSummary& record : marked_) serials.push_back(record.serialno);
    const fs::path database = DefaultDatabasePath();
    RunSpreadsheetExport(this, [database, user, serials](const fs::path& target, Reporter& reporter,
                                                         const ExportProgress& progress) {
        return ExportRecordsToSpreadsheet(database, user, serials, target, reporter, progress);
    });
}

void CFileList::RunSpreadsheetExport(QWidget* window, SpreadsheetWork work) {
    QString chosen =
        pickers_.saveFile(window, QString::fromLatin1(kExcelCaption),
                          QDir(LastExportFolder()).filePath(QString::fromLatin1(kSpreadsheetProposedName)),
                          QStringLiteral("Excel workbook (*.xlsx)"));
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".xlsx");
    RememberExportFolder(QFileInfo(chosen).absolutePath());
    const fs::path target = ToCore(chosen);

    // The work reports into its own collector; the reports are shown when it is done.
    auto reports = std::make_shared<CollectingReporter>();
    auto written = std::make_shared<bool>(false);
    auto* task = new BackgroundTask(window, QString::fromLatin1(kExcelCaption),
                                    QStringLiteral("Exporting to Excel.."));
    task->Window().SetPercent(0);
    task->Start(
        [work = std::move(work), target, reports, written](const BackgroundTask::Progress& progress) {
            *written = work(target, *reports, progress);
        },
        [this, chosen, reports, written] {
            ShowReports(*reports);
            if (!*written) return;
            if (!pickers_.openUrl(QUrl::fromLocalFile(chosen)))
                boxes_.Show(QString::fromLatin1(kExcelCaption),
                            QStringLiteral("No spreadsheet program could open the file; it is saved as %1.")
                                .arg(QDir::toNativeSeparators(chosen)),
                            ReportIcon::Information);
        });
}

void CFileList::ExportIntervalsToFolder() {
    if (CollectMarkedRecords() == 0) return;
    const QString folder =
        pickers_.folder(this, QStringLiteral("Save HRV results to...."), LastExportFolder());
    if (folder.isEmpty()) return;
    RememberExportFolder(folder);
    std::vector<int32_t> serials;
    for (const RecordSummary& record : marked_) serials.push_back(record.serialno);
    const fs::path database = DefaultDatabasePath();
    const fs::path target = ToCore(folder);

    auto reports = std::make_shared<CollectingReporter>();
    auto* task = new BackgroundTask(this, QStringLiteral("Export RRIs"), QStringLiteral("Exporting data.."));
    task->Window().SetPercent(1);
    task->Start(
        [database, serials, target, reports](const BackgroundTask::Progress& progress) {
            ExportIntervals(database, serials, target, *reports, progress);
        },
        [this, reports] { ShowReports(*reports); });
}

}  // namespace vireon
