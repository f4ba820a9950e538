/*
 * Builds the HRV export dialog around a table model that holds the users, one tick flag per user
 * and a running count of ticks. A tick changes either through setData on the check column or
 * through SelectAll. Each change emits selectionCountChanged, which refreshes the two status-bar
 * labels. "Export HRV" passes the ticked users to the callback given at construction and leaves
 * the dialog open. The users are handed to the model only at the end of the constructor, after
 * that signal is connected, so the labels show the right counts from the start.
 */
#include "vireon/records/ExportHrvDlg.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "vireon/records/MessageBoxes.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

// Column order must match the entries of Columns(); the check box is column 0.
enum Column { kCheck, kName, kId, kSex, kDob, kNote };
constexpr int kTotalPartWidth = 250;  // the status bar's first part; the second takes the rest

}  // namespace

// Titles and pixel widths in column order; the dialog sizes its header sections from this list,
// and columnCount is its length (6).
const std::vector<ExportUserModel::ListColumn>& ExportUserModel::Columns() {
    static const std::vector<ListColumn> columns = {{"", 25},    {"User Name", 90}, {"User ID", 90},
                                                    {"Sex", 80}, {"DOB", 80},       {"NOTE", 120}};
    return columns;
}

ExportUserModel::ExportUserModel(QObject* parent) : QAbstractTableModel(parent) {}

// A model reset makes the views drop every old row. Flags are cleared, the count is set to zero,
// and the signal is emitted even if the count was already zero, so the status bar shows the new
// total.
void ExportUserModel::SetUsers(std::vector<UserRecord> users) {
    beginResetModel();
    users_ = std::move(users);
    selected_.assign(users_.size(), false);
    selectedCount_ = 0;
    endResetModel();
    emit selectionCountChanged(selectedCount_);
}

bool ExportUserModel::IsSelected(int row) const {
    // A row out of range reads as unselected rather than indexing past the flags.
    return row >= 0 && row < rowCount() && selected_[static_cast<size_t>(row)];
}

void ExportUserModel::SelectAll(bool selected) {
    // A reset rather than dataChanged, so every check box is redrawn at once.
    beginResetModel();
    std::fill(selected_.begin(), selected_.end(), selected);
    // The count follows the fill: with 5 users, Select All gives 5 and Cancel All gives 0.
    selectedCount_ = selected ? rowCount() : 0;
    endResetModel();
    emit selectionCountChanged(selectedCount_);
}

std::vector<UserRecord> ExportUserModel::SelectedUsers() const {
    std::vector<UserRecord> chosen;
    for (size_t i = 0; i < users_.size(); ++i)
        if (selected_[i]) chosen.push_back(users_[i]);
    return chosen;
}

// The prefix search itself is FindRowByPrefix's; this only supplies the row count and each row's
// name as a QString.
int ExportUserModel::FindItem(const QString& typed, int start) const {
    return FindRowByPrefix(
        rowCount(), [this](int row) { return FromCore(users_[static_cast<size_t>(row)].name); }, typed,
        start);
}

int ExportUserModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(users_.size());
}

int ExportUserModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant ExportUserModel::data(const QModelIndex& index, int role) const {
    // Indexes past the users or the columns get an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto row = static_cast<size_t>(index.row());
    const UserRecord& user = users_[row];
    // The check column answers only the check state and shows no text.
    if (index.column() == kCheck) {
        if (role == Qt::CheckStateRole) return selected_[row] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    QString text;
    switch (index.column()) {
        case kName:
            text = FromCore(user.name);
            break;
        case kId:
            text = FromCore(user.id);
            break;
        case kSex:
            text = FromCore(user.sex);
            break;
        case kDob:
            text = FromCore(user.dob);
            break;
        case kNote:
            text = FromCore(user.note);
            break;
        default:
            break;
    }
    // An empty cell gets no tooltip at all rather than an empty one.
    if (role == Qt::ToolTipRole && text.isEmpty()) return {};
    return text;
}

// Only the check box flips a user's flag; a click on the rest of the row selects it.
bool ExportUserModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only check-state edits on the check column of a listed row are accepted.
    if (!index.isValid() || index.column() != kCheck || role != Qt::CheckStateRole ||
        index.row() >= rowCount())
        return false;
    const auto row = static_cast<size_t>(index.row());
    // Anything but Qt::Checked, including a partial check, counts as not selected.
    const bool selected = value.toInt() == Qt::Checked;
    // Setting the state a row already has changes nothing and emits nothing, so ticking a ticked
    // row twice still counts it once.
    if (selected_[row] == selected) return true;
    selected_[row] = selected;
    // The count moves by one per real change, e.g. 2 ticked plus one new tick gives 3.
    selectedCount_ += selected ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit selectionCountChanged(selectedCount_);
    return true;
}

Qt::ItemFlags ExportUserModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell is enabled and selectable; only the check column is user-checkable.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kCheck) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ExportUserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    // The check column's title is an empty string.
    return QString::fromLatin1(Columns()[static_cast<size_t>(section)].title);
}

CExportHrvDlg::CExportHrvDlg(std::vector<UserRecord> users, ExportUsers exportUsers, QWidget* parent)
    : QDialog(parent), exportUsers_(std::move(exportUsers)) {
    // Controls carry their resource numbers as object names, so they can be found by number.
    setObjectName(QString::number(res::kDialogExportHrv));
    setWindowTitle(QStringLiteral("Export HRV to Excel"));

    model_ = new ExportUserModel(this);
    list_ = new TypeAheadListView(this);
    list_->setObjectName(QString::number(res::kListExportUsers));
    list_->setModel(model_);
    // Type-ahead in the list searches the users' names through the model.
    list_->SetFindItem([this](const QString& typed, int start) { return model_->FindItem(typed, start); });
    int column = 0;
    // Sections are sized in Columns() order, starting at section 0.
    for (const auto& listColumn : ExportUserModel::Columns())
        list_->header()->resizeSection(column++, listColumn.width);
    list_->setMinimumSize(500, 260);

    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    selectAll->setObjectName(QString::number(res::kButtonSelectAll));
    auto* cancelAll = new QPushButton(QStringLiteral("Cancel All"), this);
    cancelAll->setObjectName(QString::number(res::kButtonCancelAll));
    auto* exportHrv = new QPushButton(QStringLiteral("Export HRV"), this);
    exportHrv->setObjectName(QString::number(res::kButtonExportHrv));
    // None of the buttons becomes the default on focus, so Enter in the list does not press one.
    for (QPushButton* button : {selectAll, cancelAll, exportHrv}) button->setAutoDefault(false);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    total_ = new QLabel(this);
    total_->setFixedWidth(kTotalPartWidth);
    selected_ = new QLabel(this);
    status->addWidget(total_);
    // Stretch 1: the selected-count label takes the width left after the fixed total part.
    status->addWidget(selected_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(cancelAll);
    buttons->addStretch();
    buttons->addWidget(exportHrv);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);

    connect(selectAll, &QPushButton::clicked, this, [this] { model_->SelectAll(true); });
    connect(cancelAll, &QPushButton::clicked, this, [this] { model_->SelectAll(false); });
    connect(exportHrv, &QPushButton::clicked, this, &CExportHrvDlg::OnExport);
    // Connected before SetUsers, whose signal then fills both labels.
    connect(model_, &ExportUserModel::selectionCountChanged, this, &CExportHrvDlg::UpdateStatus);
    model_->SetUsers(std::move(users));
}

QString CExportHrvDlg::TotalText() const { return total_->text(); }

QString CExportHrvDlg::SelectedText() const { return selected_->text(); }

void CExportHrvDlg::UpdateStatus() {
    // The total comes from the row count and the selected figure from the model's running count.
    total_->setText(QStringLiteral(" Total Users : %1").arg(model_->rowCount()));
    selected_->setText(QStringLiteral(" Selected Users : %1").arg(model_->SelectedCount()));
}

void CExportHrvDlg::OnExport() {
    // Without a callback nothing happens; with no users ticked, an empty vector is still passed
    // on.
    if (exportUsers_) exportUsers_(model_->SelectedUsers(), this);
}

}  // namespace vireon
