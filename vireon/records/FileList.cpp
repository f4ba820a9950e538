// CFileList: the pane, its lists, selection and display of users and records, and
// the clean-up of working files.
#include "vireon/records/FileList.h"

#include <algorithm>

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QResizeEvent>

#include "vireon/common/DataDirectory.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/records/Information.h"
#include "vireon/records/RecordListModel.h"
#include "vireon/records/ScopedFlag.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserListModel.h"
#include "vireon/records/WorkingFiles.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

// A summary with serialno -1, which the show-record link treats as "clear the view".
RecordSummary NoRecord() {
    RecordSummary none;
    none.serialno = -1;
    return none;
}

}  // namespace

CFileList::CFileList(MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent),
      boxes_(boxes),
      reporter_(boxes),
      runDialog_([](QDialog& dialog) { return dialog.exec(); }) {
    setObjectName(QString::number(res::kFormFileList));
    title_ = new QLabel(QStringLiteral("User Information"), this);
    title_->setObjectName(QString::number(res::kLabelUserInformation));
    title_->setIndent(4);

    userModel_ = new UserListModel(UserListModel::UserListColumns(), this);
    userView_ = new TypeAheadListView(this);
    userView_->setObjectName(QString::number(res::kListUsers));
    userView_->setModel(userModel_);
    // Pixel widths of the first three user columns.
    userView_->SetColumnWidths({20, 70, 80});
    userView_->SetFindItem(
        [this](const QString& typed, int start) { return userModel_->FindItem(typed, start); });

    recordModel_ = new RecordListModel(this);
    recordView_ = new TypeAheadListView(this);
    recordView_->setObjectName(QString::number(res::kListRecords));
    recordView_->setModel(recordModel_);
    recordView_->SetColumnWidths({RecordListModel::kCheckWidth, RecordListModel::kFilenameWidth});
    recordView_->SetFindItem(
        [this](const QString& typed, int start) { return recordModel_->FindItem(typed, start); });

    // User clicks reach these handlers; changes the pane makes itself are filtered out through
    // selecting_.
    connect(userView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFileList::OnUserSelectionChanged);
    connect(recordView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFileList::OnRecordSelectionChanged);
    // Presses are handled on their own so that a row which is already selected can still be shown.
    connect(recordView_, &TypeAheadListView::rowPressed, this, &CFileList::OnRecordPressed);

    resize(200, 420);
}

// Working files left in the data directory are removed when the pane is destroyed.
CFileList::~CFileList() { RemoveLeftoverWorkingFiles(DataDirectoryPath()); }

void CFileList::SetLinks(Links links) { links_ = std::move(links); }

void CFileList::SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

const std::vector<UserRecord>& CFileList::Users() const { return userModel_->Users(); }

const std::vector<RecordSummary>& CFileList::Records() const { return recordModel_->Records(); }

// The title on top, then the user list (200 pixels while the pane is at least 420
// pixels high, else half of what is left), the record list below down to the bottom.
void CFileList::resizeEvent(QResizeEvent* event) {
    // Example: a height of 420 leaves 400 below the title, and min(200, 200) gives 200 to the
    // users. A height of 301 leaves 281, and the users get 141 while the records get 140.
    const int width = event->size().width();
    // The max keeps the space below the title from going negative when the pane is shorter than
    // the title.
    const int below = std::max(0, event->size().height() - kTitleHeight);
    const int users = std::min(kUserListHeight, below / 2 + below % 2);
    title_->setGeometry(0, 0, width, kTitleHeight);
    userView_->setGeometry(0, kTitleHeight, width, users);
    recordView_->setGeometry(0, kTitleHeight + users, width, below - users);
    QWidget::resizeEvent(event);
}

void CFileList::OnInitialUpdate() {
    // Both selections are reset before anything is loaded.
    selectedRecord_ = -1;
    selectedUser_ = -1;
    std::vector<UserRecord> users;
    CRecordDatabase db(reporter_);
    // If the load fails, the list is emptied; if opening fails, it stays empty.
    if (db.OpenOrCreateDefault() && !db.LoadUsers(users)) users.clear();
    db.Close();
    {
        // The guard keeps the model reset from reaching OnUserSelectionChanged.
        ScopedFlag guard(selecting_);
        userModel_->SetUsers(std::move(users));
    }
    if (Users().empty()) {
        // With no users, -1 empties the record list, reports no user and clears the shown record.
        LoadUserRecords(-1);
        return;
    }
    SelectUserRow(0);
    // The row is set by hand because the guarded selection does not run the handler;
    // NotifyUserChanged inside LoadUserRecords reads it.
    selectedUser_ = 0;
    LoadUserRecords(Users()[0].serialno);
}

void CFileList::SelectUserRow(int row) {
    ScopedFlag guard(selecting_);
    // A row out of range clears the selection instead.
    if (row < 0 || row >= static_cast<int>(Users().size())) {
        userView_->selectionModel()->clear();
        return;
    }
    const QModelIndex index = userModel_->index(row, 0);
    userView_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    userView_->scrollTo(index);
}

void CFileList::SelectRecordRow(int row) {
    ScopedFlag guard(selecting_);
    if (row < 0 || row >= static_cast<int>(Records().size())) {
        recordView_->selectionModel()->clear();
        return;
    }
    const QModelIndex index = recordModel_->index(row, 0);
    recordView_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    recordView_->scrollTo(index);
}

void CFileList::OnUserSelectionChanged() {
    // Selections the pane sets itself are ignored.
    if (selecting_) return;
    const int row = userView_->FirstSelectedRow();
    // No selection, or the row whose records are already loaded, triggers no reload.
    if (row == -1 || row == selectedUser_) return;
    selectedUser_ = row;
    selectedRecord_ = -1;
    LoadUserRecords(Users()[static_cast<size_t>(row)].serialno);
}

void CFileList::OnRecordSelectionChanged() {
    if (selecting_) return;
    const int row = recordView_->FirstSelectedRow();
    if (row == -1 || row == selectedRecord_) return;
    selectedRecord_ = row;
    DisplayRecord(Records()[static_cast<size_t>(row)]);
}

// A click on a row while no record is shown shows that row, even when it was already
// selected (after a download, or after the shown record was deleted).
void CFileList::OnRecordPressed(const QModelIndex& index) {
    // Only while no record is shown; otherwise the selection handler takes care of it.
    if (!index.isValid() || selectedRecord_ != -1) return;
    selectedRecord_ = index.row();
    DisplayRecord(Records()[static_cast<size_t>(index.row())]);
}

void CFileList::LoadUserRecords(int32_t userSerial) {
    std::vector<RecordSummary> records;
    // A negative serial skips the database and leaves the record list empty.
    if (userSerial >= 0) {
        CRecordDatabase db(reporter_);
        if (db.OpenOrCreateDefault() && !db.LoadRecordSummaries(userSerial, records)) records.clear();
        db.Close();
        selectedRecord_ = -1;
    }
    {
        ScopedFlag guard(selecting_);
        recordModel_->SetRecords(std::move(records));
    }
    // NotifyUserChanged reads selectedUser_, so callers set it before calling this.
    NotifyUserChanged();
    // Every load ends with no record shown.
    DisplayRecord(NoRecord());
}

void CFileList::NotifyUserChanged() {
    if (!links_.userChanged) return;
    // With no valid selected user, the connection pane gets an empty name and serial -1.
    if (selectedUser_ < 0 || selectedUser_ >= static_cast<int>(Users().size())) {
        links_.userChanged(DownloadUser{"", -1});
        return;
    }
    const UserRecord& user = Users()[static_cast<size_t>(selectedUser_)];
    links_.userChanged(DownloadUser{user.name, user.serialno});
}

void CFileList::DisplayRecord(const RecordSummary& record) {
    // Each link is optional and is skipped when unset.
    if (links_.information != nullptr) links_.information->SetRecord(record);
    if (links_.showRecord) links_.showRecord(record);
}

// A batch for another user than the selected one (the selection changed during the
// download) selects that user first, so the records are never shown under the
// wrong user; that user's list, loaded from the database, has the batch on top.
void CFileList::AddNewRecords(const std::vector<RecordSummary>& records) {
    if (records.empty()) return;
    // The whole batch is taken to belong to the first record's user.
    const int32_t owner = records.front().patientno;
    const bool ownerShown = selectedUser_ >= 0 && selectedUser_ < static_cast<int>(Users().size()) &&
                            Users()[static_cast<size_t>(selectedUser_)].serialno == owner;
    if (ownerShown) {
        ScopedFlag guard(selecting_);
        // The batch goes on top of the list already shown.
        recordModel_->InsertFront(records);
    } else {
        const auto it = std::find_if(Users().begin(), Users().end(),
                                     [owner](const UserRecord& user) { return user.serialno == owner; });
        // If the owner is not listed, nothing changes and nothing is shown.
        if (it == Users().end()) return;
        // Set before LoadUserRecords so that the notification names the owner.
        selectedUser_ = static_cast<int>(it - Users().begin());
        SelectUserRow(selectedUser_);
        LoadUserRecords(owner);
    }
    // The guarded selection of row 0 does not display anything, so the top record is then shown by
    // hand.
    selectedRecord_ = -1;
    SelectRecordRow(0);
    selectedRecord_ = 0;
    DisplayRecord(Records()[0]);
}

int CFileList::CollectMarkedRecords() {
    // The marked records are rebuilt from scratch on each call.
    marked_.clear();
    for (const RecordSummary& record : Records()) {
        if (record.marked != 0) marked_.push_back(record);
    }
    if (!marked_.empty()) {
        // Lets the analysis view store its shown record before the caller works on the marked
        // records.
        if (links_.saveShownRecord) links_.saveShownRecord();
        return static_cast<int>(marked_.size());
    }
    // Callers stop when this returns 0; the warning has already told the user why.
    boxes_.Show(QString::fromLatin1(kCaptionAttention),
                QStringLiteral("Can not find any selected files, please select files."), ReportIcon::Warning);
    return 0;
}

}  // namespace vireon
