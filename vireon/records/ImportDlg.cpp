/*
 * Picks another database file and shows its users, then imports it into the default database
 * behind a progress window. "..." runs a file dialog through the injected runner and loads the
 * file's users. Only a successful load sets source_ and enables OK. OK starts the transfer and
 * disables "...", OK and Cancel until it ends. A successful end closes the dialog, and the
 * transfer's outcome is kept in result_ either way.
 */
#include "vireon/records/ImportDlg.h"

#include <memory>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vireon/records/DatabaseFileDialogs.h"
#include "vireon/records/TransferTask.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserListModel.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

constexpr int kButtonOk = 1;
constexpr int kButtonCancel = 2;

// Columns: a 20-pixel sex image with no caption, then user ID, name and DOB, then the import match
// under "Comments".
std::vector<UserListModel::ListColumn> ImportColumns() {
    using Column = UserListModel::Column;
    return {{Column::SexImage, "", 20},
            {Column::Id, "User ID", 120},
            {Column::Name, "User Name", 120},
            {Column::Dob, "DOB", 80},
            {Column::ImportMatch, "Comments", 90}};
}

// Sets the object name to the number and returns the same pointer, so a widget can be created and
// named in one expression.
template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

ImportDlg::ImportDlg(MessageBoxes& boxes, DialogRunner runDialog, QWidget* parent)
    : QDialog(parent), boxes_(boxes), runDialog_(std::move(runDialog)), reporter_(boxes) {
    setObjectName(QString::number(res::kDialogImport));
    setWindowTitle(QStringLiteral("Import Database"));

    path_ = Named(new QLineEdit(this), res::kImportPath);
    path_->setReadOnly(true);
    browse_ = Named(new QPushButton(QStringLiteral("..."), this), res::kImportBrowse);
    browse_->setAutoDefault(false);
    browse_->setFixedWidth(32);

    model_ = new UserListModel(ImportColumns(), this);
    users_ = Named(new TypeAheadListView(this), res::kImportUsers);
    users_->setModel(model_);
    users_->SetFindItem([this](const QString& typed, int start) { return model_->FindItem(typed, start); });
    int column = 0;
    for (const auto& listColumn : model_->Columns())
        users_->header()->resizeSection(column++, listColumn.width);
    users_->header()->setStretchLastSection(true);  // "Registered User" is shown whole
    users_->setMinimumSize(440, 200);

    ok_ = Named(new QPushButton(QStringLiteral("OK"), this), kButtonOk);
    ok_->setDefault(true);
    // OK stays disabled until a file's users have loaded.
    ok_->setEnabled(false);
    cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), kButtonCancel);
    cancel_->setAutoDefault(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Database path : "), this));
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(users_, 1);
    layout->addLayout(buttons);

    connect(browse_, &QPushButton::clicked, this, &ImportDlg::OnBrowse);
    // These connect to the overridden accept and reject, so the running_ guards apply to the
    // buttons too.
    connect(ok_, &QPushButton::clicked, this, &ImportDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &ImportDlg::reject);
}

ImportDlg::~ImportDlg() = default;

const std::vector<UserRecord>& ImportDlg::SourceUsers() const { return model_->Users(); }

QWidget* ImportDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// A file that cannot be opened as a database has been reported and leaves the
// path and the list as they were.
void ImportDlg::OnBrowse() {
    QFileDialog dialog(this);
    SetUpImportDialog(dialog);
    // Going through runDialog_ lets a caller other than the real event loop answer the file
    // dialog.
    if (runDialog_(dialog) != QDialog::Accepted) return;
    const QString file = ChosenFile(dialog);
    if (file.isEmpty()) return;
    std::vector<UserRecord> users;
    // The default database path is passed with the chosen file. On failure the reporter has spoken
    // and the earlier file, path and list remain.
    if (!LoadImportUsers(ToCore(file), DefaultDatabasePath(), reporter_, users)) return;
    // source_ is set only after a successful load, so accept() only imports a file whose users
    // were listed.
    source_ = file;
    path_->setText(file);
    model_->SetUsers(std::move(users));
    ok_->setEnabled(true);
}

// An import that could not start (a file that fails its checks, a database that
// cannot be opened) has been reported and leaves the dialog open.
void ImportDlg::accept() {
    // Ignores a second OK while an import runs, and any accept before a file has loaded.
    if (running_ || source_.isEmpty()) return;
    SetRunning(true);
    // The work function captures only copies of the two paths and the shared result, never `this`.
    const std::filesystem::path source = ToCore(source_);
    const std::filesystem::path receiving = DefaultDatabasePath();
    // Shared so the work and completion lambdas see one ImportResult that outlives this call.
    auto result = std::make_shared<ImportResult>();
    StartTransfer(
        this, boxes_, QStringLiteral("Import database"), QStringLiteral("Importing data.."),
        [source, receiving, result](Reporter& reporter, const TransferProgress& progress) {
            return ImportDatabase(source, receiving, reporter, *result, progress);
        },
        [this, result](bool ok) {
            SetRunning(false);
            result_ = *result;
            if (ok) QDialog::accept();
        });
}

void ImportDlg::reject() {
    // While running_ is set, Cancel, Escape and other reject calls are ignored.
    if (!running_) QDialog::reject();
}

void ImportDlg::SetRunning(bool running) {
    running_ = running;
    // Disables "...", OK and Cancel while running and re-enables them afterwards.
    for (QWidget* control :
         {static_cast<QWidget*>(browse_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)})
        control->setEnabled(!running);
}

}  // namespace vireon
