#include "vireon/records/CollectDlg.h"

#include <memory>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vireon/records/RecordListModel.h"
#include "vireon/records/TransferTask.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserDialog.h"
#include "vireon/records/UserListModel.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/StorageHelpers.h"

namespace vireon {

namespace {

constexpr int kButtonOk = 1;
constexpr int kButtonCancel = 2;
constexpr int kCollectFilenameWidth = 225;

std::vector<UserListModel::ListColumn> CollectUserColumns() {
    using Column = UserListModel::Column;
    return {{Column::SexImage, "", 20}, {Column::Id, "User ID", 70}, {Column::Name, "User Name", 80}};
}

template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QPushButton* Button(const QString& text, int id, QWidget* parent) {
    auto* button = Named(new QPushButton(text, parent), id);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CollectDlg::CollectDlg(MessageBoxes& boxes, DialogRunner runDialog, QWidget* parent)
    : QDialog(parent), boxes_(boxes), runDialog_(std::move(runDialog)), reporter_(boxes) {
    setObjectName(QString::number(res::kDialogCollect));
    setWindowTitle(QStringLiteral("Collect ECG Records"));

    userModel_ = new UserListModel(CollectUserColumns(), this);
    users_ = Named(new TypeAheadListView(this), res::kListUsers);
    users_->setModel(userModel_);
    users_->SetColumnWidths({20, 70, 80});
    users_->SetFindItem(
        [this](const QString& typed, int start) { return userModel_->FindItem(typed, start); });

    recordingModel_ = new RecordListModel(this);
    recordings_ = Named(new TypeAheadListView(this), res::kListRecords);
    recordings_->setModel(recordingModel_);
    recordings_->SetColumnWidths({RecordListModel::kCheckWidth, kCollectFilenameWidth});
    recordings_->SetFindItem(
        [this](const QString& typed, int start) { return recordingModel_->FindItem(typed, start); });

    collectionModel_ = new RecordListModel(this);
    collection_ = Named(new TypeAheadListView(this), res::kCollectList);
    collection_->setModel(collectionModel_);
    collection_->SetColumnWidths({RecordListModel::kCheckWidth, kCollectFilenameWidth});
    collection_->SetFindItem(
        [this](const QString& typed, int start) { return collectionModel_->FindItem(typed, start); });
    for (TypeAheadListView* list : {users_, recordings_, collection_}) {
        list->setMinimumHeight(260);
        list->header()->setStretchLastSection(true);
    }
    users_->setMinimumWidth(190);
    recordings_->setMinimumWidth(270);
    collection_->setMinimumWidth(270);

    usersLabel_ = Named(new QLabel(this), res::kCollectUsersLabel);
    recordingsLabel_ = Named(new QLabel(this), res::kCollectRecordsLabel);
    collectionLabel_ = Named(new QLabel(this), res::kCollectListLabel);

    auto* add = Button(QStringLiteral(">>"), res::kCollectAdd, this);
    auto* selectAll = Button(QStringLiteral("Select All"), res::kCollectSelectAll, this);
    auto* cancelAll = Button(QStringLiteral("Cancel All"), res::kCollectCancelAll, this);
    auto* remove = Button(QStringLiteral("Delete"), res::kCollectDelete, this);
    ok_ = Named(new QPushButton(QStringLiteral("OK"), this), kButtonOk);
    ok_->setDefault(true);
    cancel_ = Button(QStringLiteral("Cancel"), kButtonCancel, this);

    auto* lists = new QGridLayout;
    lists->addWidget(usersLabel_, 0, 0);
    lists->addWidget(recordingsLabel_, 0, 1);
    lists->addWidget(collectionLabel_, 0, 3);
    lists->addWidget(users_, 1, 0);
    lists->addWidget(recordings_, 1, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addStretch();
    lists->addLayout(middle, 1, 2);
    lists->addWidget(collection_, 1, 3);
    auto* recordingButtons = new QHBoxLayout;
    recordingButtons->addWidget(selectAll);
    recordingButtons->addWidget(cancelAll);
    recordingButtons->addStretch();
    lists->addLayout(recordingButtons, 2, 1);
    auto* collectionButtons = new QHBoxLayout;
    collectionButtons->addWidget(remove);
    collectionButtons->addStretch();
    lists->addLayout(collectionButtons, 2, 3);
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 3);
    lists->setColumnStretch(3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(users_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CollectDlg::OnUserSelectionChanged);
    connect(add, &QPushButton::clicked, this, &CollectDlg::AddMarked);
    connect(selectAll, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(cancelAll, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(remove, &QPushButton::clicked, this, &CollectDlg::DeleteMarked);
    connect(ok_, &QPushButton::clicked, this, &CollectDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CollectDlg::reject);

    std::vector<UserRecord> users;
    {
        CRecordDatabase db(reporter_);
        if (db.OpenOrCreateDefault() && !db.LoadUsers(users)) users.clear();
    }
    userModel_->SetUsers(std::move(users));
    RefreshLabels();
    if (!Users().empty()) {
        users_->selectionModel()->setCurrentIndex(
            userModel_->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

CollectDlg::~CollectDlg() = default;

const std::vector<UserRecord>& CollectDlg::Users() const { return userModel_->Users(); }
const std::vector<RecordSummary>& CollectDlg::Recordings() const { return recordingModel_->Records(); }
const std::vector<RecordSummary>& CollectDlg::Collection() const { return collectionModel_->Records(); }

QWidget* CollectDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CollectDlg::OnUserSelectionChanged() {
    const int row = users_->FirstSelectedRow();
    if (row < 0 || row == selectedUser_) return;
    selectedUser_ = row;
    std::vector<RecordSummary> records;
    {
        CRecordDatabase db(reporter_);
        if (db.OpenOrCreateDefault() &&
            !db.LoadRecordSummaries(Users()[static_cast<size_t>(row)].serialno, records))
            records.clear();
    }
    recordingModel_->SetRecords(std::move(records));
    RefreshLabels();
}

void CollectDlg::MarkAll(bool marked) {
    for (int row = 0; row < recordingModel_->rowCount(); ++row) recordingModel_->SetMarked(row, marked);
}

// The source rows stay marked; the copies start unmarked.
void CollectDlg::AddMarked() {
    if (selectedUser_ < 0) return;
    const UserRecord& owner = Users()[static_cast<size_t>(selectedUser_)];
    std::vector<RecordSummary> collected = Collection();
    for (const RecordSummary& record : Recordings()) {
        if (record.marked == 0) continue;
        RecordSummary copy = record;
        copy.filename = CollectedFileName(owner, record);
        copy.marked = 0;
        collected.push_back(std::move(copy));
    }
    collectionModel_->SetRecords(std::move(collected));
    RefreshLabels();
}

void CollectDlg::DeleteMarked() {
    std::vector<RecordSummary> kept;
    for (const RecordSummary& record : Collection())
        if (record.marked == 0) kept.push_back(record);
    collectionModel_->SetRecords(std::move(kept));
    RefreshLabels();
}

void CollectDlg::RefreshLabels() {
    usersLabel_->setText(QStringLiteral("User List : %1").arg(Users().size()));
    recordingsLabel_->setText(QStringLiteral("ECG Record List : %1").arg(Recordings().size()));
    collectionLabel_->setText(QStringLiteral("Collect Record List : %1").arg(Collection().size()));
    ok_->setEnabled(!running_ && !Collection().empty());
}

void CollectDlg::accept() {
    if (running_ || Collection().empty()) return;
    UserDialog dialog(UserDialog::Mode::Create, boxes_, UserFields{}, this);
    if (runDialog_(dialog) != QDialog::Accepted) return;
    UserRecord user;
    ApplyFields(dialog.Fields(), user);
    StampUserCreation(user);
    user.serialno = 0;

    SetRunning(true);
    const std::filesystem::path database = DefaultDatabasePath();
    const std::vector<RecordSummary> items = Collection();
    auto stored = std::make_shared<std::pair<UserRecord, CollectionResult>>(user, CollectionResult{});
    StartTransfer(
        this, boxes_, QStringLiteral("Collect data"), QStringLiteral("Collecting data.."),
        [database, items, stored](Reporter& reporter, const TransferProgress& progress) {
            return CollectRecords(database, stored->first, items, reporter, stored->second, progress);
        },
        [this, stored](bool) {
            newUser_ = stored->first;
            result_ = stored->second;
            SetRunning(false);
            OnStored(newUser_.serialno > 0);
        });
}

// A stored user is handed to the record list even when its copies could not be
// stored (that failure has been reported): the database holds the user.
void CollectDlg::OnStored(bool userStored) {
    if (userStored) {
        QDialog::accept();
        return;
    }
    boxes_.Show(QStringLiteral("Attention"),
                QStringLiteral("The new user could not be stored in %1; nothing was collected.")
                    .arg(FromCore(DefaultDatabasePath().string())),
                ReportIcon::Warning);
}

void CollectDlg::reject() {
    if (!running_) QDialog::reject();
}

void CollectDlg::SetRunning(bool running) {
    running_ = running;
    for (QPushButton* button : findChildren<QPushButton*>()) button->setEnabled(!running);
    for (TypeAheadListView* list : {users_, recordings_, collection_}) list->setEnabled(!running);
    RefreshLabels();
}

}  // namespace vireon
