#include "vireon/records/UserListModel.h"

#include "vireon/records/ListImages.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/records/TypeAhead.h"

namespace vireon {

UserListModel::UserListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

std::vector<UserListModel::ListColumn> UserListModel::UserListColumns() {
    return {{Column::SexImage, "", 20}, {Column::Id, "ID", 70}, {Column::Name, "Email", 80}};
}

std::vector<UserListModel::ListColumn> UserListModel::FindResultColumns() {
    return {{Column::SexImage, "", 20}, {Column::Name, "Name", 100}, {Column::Id, "ID", 100},
            {Column::Sex, "Sex", 70},   {Column::Dob, "DOB", 70},    {Column::Note, "Note", 70}};
}

void UserListModel::SetUsers(std::vector<UserRecord> users) {
    beginResetModel();
    users_ = std::move(users);
    endResetModel();
}

void UserListModel::InsertFront(UserRecord user) {
    beginInsertRows(QModelIndex(), 0, 0);
    users_.insert(users_.begin(), std::move(user));
    endInsertRows();
}

void UserListModel::Replace(int row, UserRecord user) {
    if (row < 0 || row >= static_cast<int>(users_.size())) return;
    users_[static_cast<size_t>(row)] = std::move(user);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void UserListModel::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(users_.size())) return;
    beginRemoveRows(QModelIndex(), row, row);
    users_.erase(users_.begin() + row);
    endRemoveRows();
}

int UserListModel::FindItem(const QString& typed, int start) const {
    return FindRowByPrefix(
        rowCount(), [this](int row) { return FromCore(users_[static_cast<size_t>(row)].name); }, typed,
        start);
}

int UserListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(users_.size());
}

int UserListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString UserListModel::Text(const UserRecord& user, Column column) const {
    switch (column) {
        case Column::SexImage:
            return {};
        case Column::Id:
            return FromCore(user.id);
        case Column::Name:
            return FromCore(user.name);
        case Column::Sex:
            return FromCore(user.sex);
        case Column::Dob:
            return FromCore(user.dob);
        case Column::Note:
            return FromCore(user.note);
        case Column::ImportMatch:
            return user.importMatch == -1 ? QStringLiteral("New User") : QStringLiteral("Registered User");
    }
    return {};
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const UserRecord& user = users_[static_cast<size_t>(index.row())];
    const Column column = columns_[static_cast<size_t>(index.column())].column;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            QString text = Text(user, column);
            if (role == Qt::ToolTipRole && text.isEmpty()) return {};
            return text;
        }
        case Qt::DecorationRole:
            if (column == Column::SexImage) {
                QImage image = UserSexImage(user.sex == "Male");
                if (!image.isNull()) return image;
            }
            return {};
        default:
            return {};
    }
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(columns_[static_cast<size_t>(section)].title);
    return {};
}

}  // namespace vireon
