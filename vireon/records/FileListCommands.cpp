// CFileList: the commands the main frame forwards: users (new, modify, delete,
// find), deleting the marked records, and the commands that are not available yet.
#include <algorithm>
#include <array>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QItemSelectionModel>

#include "vireon/common/MessageCaptions.h"
#include "vireon/records/FileList.h"
#include "vireon/records/FindUserDialog.h"
#include "vireon/records/RecordListModel.h"
#include "vireon/records/ScopedFlag.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserDialog.h"
#include "vireon/records/UserListModel.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/StorageHelpers.h"

namespace vireon {

namespace {

// One entry of the table of commands that only report "not available yet".
struct PendingCommand {
    int id;
    const char* name;
    bool needsMarkedRecords;  // runs CollectMarkedRecords first
};

// Commands of the record list whose work is not built yet: they say so.
constexpr std::array<PendingCommand, 0> kPendingCommands = {};

// The report pages: print, preview, pictures, PDF and e-mail (FileListPrinting.cpp,
// FileListPictures.cpp, FileListEmail.cpp).
constexpr std::array<int, 6> kReportCommands = {res::kCmdPrint,        res::kCmdPrintPreview,
                                                res::kCmdSavePictures, res::kCmdSaveToPicture,
                                                res::kCmdEmail,        res::kCmdExportReportPdf};

// User commands, deleting the marked records, and the three exports.
constexpr std::array<int, 8> kUserAndRecordCommands = {
    res::kCmdNewUser,       res::kCmdModifyUser, res::kCmdDeleteUser,  res::kCmdFindUser,
    res::kCmdDeleteRecords, res::kCmdExportHrv,  res::kCmdExportExcel, res::kCmdExportIntervals};

// Database files and the upload (FileListDatabase.cpp, FileListUpload.cpp).
constexpr std::array<int, 5> kDatabaseFileCommands = {res::kCmdUpload, res::kCmdExportDatabase,
                                                      res::kCmdImportDatabase, res::kCmdCollect,
                                                      res::kCmdImportEcgFile};

// A linear search; while the table is empty, every id gives nullptr.
const PendingCommand* FindPending(int commandId) {
    const auto it =
        std::find_if(kPendingCommands.begin(), kPendingCommands.end(),
                     [commandId](const PendingCommand& command) { return command.id == commandId; });
    return it == kPendingCommands.end() ? nullptr : &*it;
}

// The warning for an Email without "@", in Traditional Chinese: the input is not a
// valid e-mail address and will later affect the customer service the user can get;
// a commonly used address is strongly recommended; thanks.
const char* const kNoAtSignWarning =
    "您輸入的不是有效的電子郵件地址，這將影響您日後可獲得的客戶服務。\n"
    "強烈建議您使用常用的電子郵件地址。\n"
    "謝謝！";

// The wait cursor while the database works.
class WaitCursor {
public:
    // The cursor is restored in the destructor, so every early return puts it back; copying is
    // deleted so it is restored only once.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString Attention() { return QString::fromLatin1(kCaptionAttention); }

}  // namespace

// A command is ours if it is in any of the three tables or in the pending table.
bool CFileList::Handles(int commandId) {
    return std::find(kUserAndRecordCommands.begin(), kUserAndRecordCommands.end(), commandId) !=
               kUserAndRecordCommands.end() ||
           std::find(kDatabaseFileCommands.begin(), kDatabaseFileCommands.end(), commandId) !=
               kDatabaseFileCommands.end() ||
           std::find(kReportCommands.begin(), kReportCommands.end(), commandId) != kReportCommands.end() ||
           FindPending(commandId) != nullptr;
}

bool CFileList::HandleCommand(int commandId) {
    // Ids that are not ours return false and emit nothing.
    if (!Handles(commandId)) return false;
    emit commandReceived(commandId);
    switch (commandId) {
        case res::kCmdNewUser:
            NewUser();
            break;
        case res::kCmdModifyUser:
            ModifyUser();
            break;
        case res::kCmdDeleteUser:
            DeleteUser();
            break;
        case res::kCmdFindUser:
            FindUser();
            break;
        case res::kCmdDeleteRecords:
            DeleteMarkedRecords();
            break;
        case res::kCmdUpload:
            UploadUserDatabase();
            break;
        case res::kCmdExportDatabase:
            ExportAllData();
            break;
        case res::kCmdImportDatabase:
            ImportDatabaseFile();
            break;
        case res::kCmdCollect:
            CollectIntoNewUser();
            break;
        case res::kCmdImportEcgFile:
            ImportEcgFile();
            break;
        case res::kCmdExportHrv:
            OpenExportHrvDialog();
            break;
        case res::kCmdExportExcel:
            ExportMarkedToExcel();
            break;
        case res::kCmdExportIntervals:
            ExportIntervalsToFolder();
            break;
        case res::kCmdPrint:
            PrintMarkedRecords();
            break;
        case res::kCmdPrintPreview:
            PreviewMarkedRecords();
            break;
        case res::kCmdSavePictures:
        // Both picture commands run the same handler.
        case res::kCmdSaveToPicture:
            SavePicturesOfMarkedRecords();
            break;
        case res::kCmdExportReportPdf:
            ExportReportPdf();
            break;
        case res::kCmdEmail:
            EmailRecords();
            break;
        default:
            // Only ids from the pending table get this far.
            ShowNotAvailable(commandId);
            break;
    }
    return true;
}

void CFileList::ShowNotAvailable(int commandId) {
    const PendingCommand* command = FindPending(commandId);
    if (command == nullptr) return;
    // Commands that need marked records stop when none are marked; CollectMarkedRecords has
    // already warned.
    if (command->needsMarkedRecords && CollectMarkedRecords() == 0) return;
    boxes_.Show(Attention(), QString::fromLatin1(command->name) + QStringLiteral(" is not available yet."),
                ReportIcon::Information);
}

std::optional<UserFields> CFileList::RunUserDialog(bool modify, const UserFields& fields, bool& saved) {
    UserDialog dialog(modify ? UserDialog::Mode::Modify : UserDialog::Mode::Create, boxes_, fields, this);
    const int result = runDialog_(dialog);
    // The saved flag is read whatever the result, and fields come back only when the dialog was
    // accepted.
    saved = dialog.Saved();
    if (result != QDialog::Accepted) return std::nullopt;
    return dialog.Fields();
}

// A user the database did not store is not listed.
void CFileList::NewUser() {
    bool saved = false;
    const std::optional<UserFields> fields = RunUserDialog(false, UserFields{}, saved);
    if (!fields) return;
    // A missing "@" only warns; the user is still stored.
    if (!fields->email.contains(QLatin1Char('@'))) {
        boxes_.Show(Attention(), QString::fromUtf8(kNoAtSignWarning), ReportIcon::Warning);
    }
    UserRecord user;
    ApplyFields(*fields, user);
    StampUserCreation(user);
    {
        CRecordDatabase db(reporter_);
        // The database scope closes before the list changes, and a failed insert returns with
        // nothing listed.
        if (!db.OpenOrCreateDefault() || !db.InsertUser(user)) return;
    }
    {
        ScopedFlag guard(selecting_);
        // The new user becomes the top row, and selectedUser_ is set so that the notification and
        // the record load name that user.
        userModel_->InsertFront(user);
    }
    selectedUser_ = 0;
    SelectUserRow(0);
    LoadUserRecords(user.serialno);
}

// After a failed update the row shows what the database holds.
void CFileList::ModifyUser() {
    if (selectedUser_ < 0 || selectedUser_ >= static_cast<int>(Users().size())) return;
    const int row = selectedUser_;
    UserRecord user = Users()[static_cast<size_t>(row)];
    bool saved = false;
    const std::optional<UserFields> fields = RunUserDialog(true, FieldsOf(user), saved);
    // The dialog must be both accepted and saved.
    if (!fields || !saved) return;
    CRecordDatabase db(reporter_);
    if (!db.OpenOrCreateDefault()) return;
    ApplyFields(*fields, user);
    // A failed update reloads the stored user for the row; if that reload also fails, the row
    // keeps its old content.
    if (!db.UpdateUser(user)) {
        std::optional<UserRecord> stored;
        if (!db.LoadUser(user.serialno, stored) || !stored) return;
        user = *stored;
    }
    db.Close();
    // The connection pane is notified after the replace, so it gets the new name.
    userModel_->Replace(row, user);
    NotifyUserChanged();
}

// A user the database did not delete stays listed and selected.
void CFileList::DeleteUser() {
    if (selectedUser_ < 0 || selectedUser_ >= static_cast<int>(Users().size())) return;
    if (!boxes_.AskYesNo(Attention(), QStringLiteral("Do you want to delete the selected user ?"))) return;
    // The wait cursor stays until the method returns.
    WaitCursor wait;
    {
        CRecordDatabase db(reporter_);
        if (!db.OpenOrCreateDefault() || !db.DeleteUser(Users()[static_cast<size_t>(selectedUser_)])) return;
    }
    {
        ScopedFlag guard(selecting_);
        // Removal is guarded, and the view's selection afterwards decides which user, if any, is
        // loaded next.
        userModel_->Remove(selectedUser_);
    }
    selectedUser_ = -1;
    const int row = userView_->FirstSelectedRow();
    if (row >= 0) {
        selectedUser_ = row;
        LoadUserRecords(Users()[static_cast<size_t>(row)].serialno);
    } else {
        // With no row selected, the record list is emptied and no user is reported.
        LoadUserRecords(-1);
    }
}

void CFileList::FindUser() {
    FindUserDialog dialog(boxes_, this);
    // Cancelling, or choosing nobody, does nothing.
    if (runDialog_(dialog) != QDialog::Accepted || !dialog.Chosen()) return;
    const int32_t serial = dialog.Chosen()->serialno;
    const auto it = std::find_if(Users().begin(), Users().end(),
                                 [serial](const UserRecord& user) { return user.serialno == serial; });
    // A chosen user missing from the list is ignored.
    if (it == Users().end()) return;
    const int row = static_cast<int>(it - Users().begin());
    const QModelIndex index = userModel_->index(row, 0);
    // No guard here, so OnUserSelectionChanged runs and loads the found user's records.
    userView_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    userView_->scrollTo(index);
}

// The list follows what the database did: the batch is deleted in one transaction,
// so a failure leaves every record listed.
void CFileList::DeleteMarkedRecords() {
    // CollectMarkedRecords warns and returns 0 when nothing is marked.
    if (CollectMarkedRecords() == 0) return;
    if (!boxes_.AskYesNo(Attention(), QStringLiteral("Do you want to delete the all selected records ? ")))
        return;
    WaitCursor wait;
    {
        CRecordDatabase db(reporter_);
        if (!db.OpenOrCreateDefault() || !db.DeleteRecords(marked_)) return;
    }
    // Records are removed from the list by serial only after the database has deleted them.
    std::vector<int32_t> serials;
    for (const RecordSummary& record : marked_) serials.push_back(record.serialno);
    {
        ScopedFlag guard(selecting_);
        recordModel_->RemoveSerials(serials);
    }
    // The view's selection after the removal decides what is shown. A value of -1 clears the
    // display and lets OnRecordPressed show a clicked row.
    const int row = recordView_->FirstSelectedRow();
    selectedRecord_ = row;
    if (row >= 0) {
        DisplayRecord(Records()[static_cast<size_t>(row)]);
        return;
    }
    RecordSummary none;
    none.serialno = -1;
    DisplayRecord(none);
}

}  // namespace vireon
