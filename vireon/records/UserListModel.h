#pragma once
// The users of a list as a table: the user list of the record list pane ("", ID,
// Email) and the results of the find dialog ("", Name, ID, Sex, DOB, Note). The
// model owns its users; column "" shows the male or female image.
#include <vector>

#include <QAbstractTableModel>

#include "vireon/storage/StorageTypes.h"

namespace vireon {

class UserListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // ImportMatch: "New User" or "Registered User" (the import dialog).
    enum class Column { SexImage, Id, Name, Sex, Dob, Note, ImportMatch };
    struct ListColumn {
        Column column;
        const char* title;
        int width;  // pixels
    };

    explicit UserListModel(std::vector<ListColumn> columns, QObject* parent = nullptr);

    // The user list of the record list pane and the result list of the find dialog.
    static std::vector<ListColumn> UserListColumns();
    static std::vector<ListColumn> FindResultColumns();

    const std::vector<UserRecord>& Users() const { return users_; }
    const std::vector<ListColumn>& Columns() const { return columns_; }
    void SetUsers(std::vector<UserRecord> users);
    void InsertFront(UserRecord user);
    void Replace(int row, UserRecord user);
    void Remove(int row);
    // Type-ahead on the users' names (e-mail addresses).
    int FindItem(const QString& typed, int start) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(const UserRecord& user, Column column) const;

    std::vector<ListColumn> columns_;
    std::vector<UserRecord> users_;
};

}  // namespace vireon
