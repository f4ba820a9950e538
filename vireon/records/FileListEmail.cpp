// CFileList: e-mail of the marked records. Their pictures are written into the
// private folder "temp" of the data directory, the mail composer is opened with
// them attached (xdg-email), and the folder is removed when xdg-email returns.
// All of it runs off the UI thread behind the progress window.
#include <memory>
#include <system_error>
#include <vector>

#include "vireon/common/DataDirectory.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/exports/EmailPictures.h"
#include "vireon/records/BackgroundTask.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmailFolder = "temp";

}  // namespace

void CFileList::EmailRecords() {
    if (CollectMarkedRecords() == 0 || !reportOutputs_.writePictures) return;
    const fs::path folder = EnsureDataSubdirectory(kEmailFolder);
    if (folder.empty()) {
        boxes_.Show(QString::fromLatin1(kCaptionAttention),
                    QStringLiteral("Could not create the folder %1 for the pictures.")
                        .arg(FromCore((DataDirectoryPath() / kEmailFolder).string())),
                    ReportIcon::Warning);
        return;
    }
    const std::vector<int32_t> serials = MarkedSerials();
    const fs::path database = DefaultDatabasePath();

    auto reports = std::make_shared<CollectingReporter>();
    auto* task = new BackgroundTask(this, QStringLiteral("Save as.."), QStringLiteral("Saving data.."));
    task->Window().SetPercent(0);
    task->Start(
        [write = reportOutputs_.writePictures, database, serials, folder,
         reports](const BackgroundTask::Progress& progress) {
            // Pictures left by an earlier run that did not end are not sent along.
            std::error_code ignored;
            for (const fs::path& leftover : FolderFiles(folder)) fs::remove(leftover, ignored);
            if (write(database, serials, folder, *reports, progress, nullptr)) {
                MailFolderFiles(folder, *reports);
            } else {
                // A part of the pictures is not mailed; the folder goes all the same.
                for (const fs::path& file : FolderFiles(folder)) fs::remove(file, ignored);
                fs::remove(folder, ignored);
            }
        },
        [this, reports] { ShowReports(*reports); });
}

}  // namespace vireon
