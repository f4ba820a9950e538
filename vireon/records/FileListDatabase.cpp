// CFileList: the database-file commands: export the whole database to a file,
// import another database file, and collect recordings into a new user.
#include <ctime>

#include <QDialog>
#include <QFileDialog>

#include "vireon/records/CollectDlg.h"
#include "vireon/records/DatabaseFileDialogs.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ImportDlg.h"
#include "vireon/records/ScopedFlag.h"
#include "vireon/records/TransferTask.h"
#include "vireon/records/UserListModel.h"
#include "vireon/storage/DatabaseExport.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// The shown record's pending edits are stored first, so the copy holds them.
void CFileList::ExportAllData() {
    if (links_.saveShownRecord) links_.saveShownRecord();
    QFileDialog dialog(this);
    SetUpExportDialog(dialog, FromCore(ProposedExportName(Today())));
    if (runDialog_(dialog) != QDialog::Accepted) return;
    const QString target = ChosenFile(dialog);
    if (target.isEmpty()) return;
    const std::filesystem::path database = DefaultDatabasePath();
    const std::filesystem::path file = ToCore(target);
    StartTransfer(this, boxes_, QStringLiteral("Export database"), QStringLiteral("Exporting data.."),
                  [database, file](Reporter& reporter, const TransferProgress& progress) {
                      return ExportDatabase(database, file, reporter, progress);
                  },
                  {});
}

// After an import the users are listed again from the database, the first one selected.
void CFileList::ImportDatabaseFile() {
    if (links_.saveShownRecord) links_.saveShownRecord();
    ImportDlg dialog(boxes_, runDialog_, this);
    if (runDialog_(dialog) != QDialog::Accepted) return;
    OnInitialUpdate();
}

// The new user goes to the top of the list, selected, with its collected recordings.
void CFileList::CollectIntoNewUser() {
    if (links_.saveShownRecord) links_.saveShownRecord();
    CollectDlg dialog(boxes_, runDialog_, this);
    if (runDialog_(dialog) != QDialog::Accepted) return;
    const UserRecord user = dialog.NewUser();
    {
        ScopedFlag guard(selecting_);
        userModel_->InsertFront(user);
    }
    selectedUser_ = 0;
    SelectUserRow(0);
    LoadUserRecords(user.serialno);
}

}  // namespace vireon
