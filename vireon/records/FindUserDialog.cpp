/*
 * Shows a modal search over the users of the default database: Find reads the text and the chosen
 * field, loads every user, keeps those whose name or ID contains the text and puts them in the
 * result list. Select stays disabled until a search returns at least one user. Select or a
 * double-click copies one selected user into chosen_ and accepts the dialog, while Exit rejects
 * it. All controls are named by number so Control() can look them up.
 */
#include "vireon/records/FindUserDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserListModel.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

// Select and Exit are named 1 and 2 rather than by resource numbers, so Control(1) and Control(2)
// return those two buttons.
constexpr int kButtonSelect = 1;
constexpr int kButtonExit = 2;

}  // namespace

// Returns copies in input order. An empty text would match every user, because find returns 0 for
// it, but OnFind never passes one.
std::vector<UserRecord> MatchingUsers(const std::vector<UserRecord>& users, int field,
                                      const std::string& text) {
    std::vector<UserRecord> found;
    for (const UserRecord& user : users) {
        // Any field value other than kFieldId searches the name, so a combo index outside the enum
        // still searches names.
        const std::string& value = field == FindUserDialog::kFieldId ? user.id : user.name;
        // The match is a plain substring test and case matters: "an" matches "Jan" (found at 1)
        // but not "Anna".
        if (value.find(text) != std::string::npos) found.push_back(user);
    }
    return found;
}

FindUserDialog::FindUserDialog(MessageBoxes& boxes, QWidget* parent) : QDialog(parent), boxes_(boxes) {
    setObjectName(QString::number(res::kDialogFindUser));
    setWindowTitle(QStringLiteral("Find user..."));

    field_ = new QComboBox(this);
    field_->setObjectName(QString::number(res::kFindField));
    field_->addItems({QStringLiteral("User Name"), QStringLiteral("User ID")});
    // Combo rows are in the same order as the Field enum (0 name, 1 ID), so currentIndex() can be
    // passed to MatchingUsers unchanged.
    field_->setCurrentIndex(kFieldName);
    text_ = new QLineEdit(this);
    text_->setObjectName(QString::number(res::kFindString));
    find_ = new QPushButton(QStringLiteral("Find"), this);
    find_->setObjectName(QString::number(res::kFindButton));
    // Find is the default button so Enter in the text box searches. Select and Exit turn off
    // auto-default so they never take Enter.
    find_->setDefault(true);

    model_ = new UserListModel(UserListModel::FindResultColumns(), this);
    results_ = new TypeAheadListView(this);
    results_->setObjectName(QString::number(res::kFindResults));
    results_->setModel(model_);
    results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Type-ahead in the list asks the model for the row matching the typed text, starting at
    // `start`.
    results_->SetFindItem([this](const QString& typed, int start) { return model_->FindItem(typed, start); });
    // Sections are sized in the order of the model's columns, so column i gets the width of the
    // i-th ListColumn.
    int column = 0;
    for (const auto& listColumn : model_->Columns())
        results_->header()->resizeSection(column++, listColumn.width);
    results_->setMinimumSize(440, 180);

    select_ = new QPushButton(QStringLiteral("Select"), this);
    select_->setObjectName(QString::number(kButtonSelect));
    select_->setAutoDefault(false);
    select_->setEnabled(false);
    exit_ = new QPushButton(QStringLiteral("Exit"), this);
    exit_->setObjectName(QString::number(kButtonExit));
    exit_->setAutoDefault(false);

    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("Field :"), this), 0, 0);
    search->addWidget(field_, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("String :"), this), 1, 0);
    search->addWidget(text_, 1, 1);
    search->addWidget(find_, 1, 2);
    search->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select_);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(results_, 1);
    layout->addLayout(buttons);

    connect(find_, &QPushButton::clicked, this, &FindUserDialog::OnFind);
    connect(select_, &QPushButton::clicked, this, &FindUserDialog::OnSelect);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(results_, &QAbstractItemView::doubleClicked, this, &FindUserDialog::OnSelect);
}

const std::vector<UserRecord>& FindUserDialog::Results() const { return model_->Users(); }

// Finds a child widget by its object name, which is the number as text.
QWidget* FindUserDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void FindUserDialog::OnFind() {
    const QString text = text_->text();
    // An empty text does nothing except return focus to the text box, so the current results are
    // left as they were.
    if (text.isEmpty()) {
        text_->setFocus();
        return;
    }
    std::vector<UserRecord> users;
    WindowReporter reporter(boxes_);
    CRecordDatabase db(reporter);
    // If the database opens but the load fails, any users read so far are dropped. If it does not
    // open, the list stays empty. Close() runs in either case.
    if (db.OpenOrCreateDefault() && !db.LoadUsers(users)) users.clear();
    db.Close();
    model_->SetUsers(MatchingUsers(users, field_->currentIndex(), ToCore(text)));
    // A search with no hits empties the list and disables Select again.
    select_->setEnabled(!model_->Users().empty());
}

// With several rows selected the lowest one wins; with none the dialog stays open.
void FindUserDialog::OnSelect() {
    int lowest = -1;
    for (const QModelIndex& index : results_->selectionModel()->selectedRows())
        lowest = std::max(lowest, index.row());
    // With nothing selected, the dialog stays open and chosen_ keeps its previous value.
    if (lowest < 0) return;
    chosen_ = model_->Users()[static_cast<size_t>(lowest)];
    accept();
}

}  // namespace vireon
