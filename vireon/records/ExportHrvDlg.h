#pragma once
// The "Export HRV to Excel" dialog: every user with a check box; "Select All" and
// "Cancel All" tick or clear them all; "Export HRV" hands the ticked users, in list
// order, to the export and leaves the dialog open. The status bar counts the users
// and the ticked ones. Controls carry their resource numbers as object names.
#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>

#include "vireon/storage/StorageTypes.h"

class QLabel;
class QPushButton;

namespace vireon {

class TypeAheadListView;

// The users of the dialog, each with its "selected" flag; column 0 is the check box.
class ExportUserModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ListColumn {
        const char* title;
        int width;  // pixels
    };
    static const std::vector<ListColumn>& Columns();

    explicit ExportUserModel(QObject* parent = nullptr);

    void SetUsers(std::vector<UserRecord> users);
    const std::vector<UserRecord>& Users() const { return users_; }
    bool IsSelected(int row) const;
    int SelectedCount() const { return selectedCount_; }
    // Every flag set (true) or cleared; the list is redrawn.
    void SelectAll(bool selected);
    // The ticked users in list order.
    std::vector<UserRecord> SelectedUsers() const;
    // Type-ahead on the users' names.
    int FindItem(const QString& typed, int start) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void selectionCountChanged(int count);

private:
    std::vector<UserRecord> users_;
    std::vector<bool> selected_;
    int selectedCount_ = 0;
};

class CExportHrvDlg final : public QDialog {
    Q_OBJECT
public:
    // Runs the export of the ticked users (possibly none).
    using ExportUsers = std::function<void(const std::vector<UserRecord>& users, QWidget* window)>;

    // `users` in the order the list shows them, every flag clear.
    CExportHrvDlg(std::vector<UserRecord> users, ExportUsers exportUsers, QWidget* parent = nullptr);

    ExportUserModel& Model() const { return *model_; }
    TypeAheadListView* List() const { return list_; }
    QString TotalText() const;
    QString SelectedText() const;

private:
    void UpdateStatus();
    void OnExport();

    ExportUsers exportUsers_;
    ExportUserModel* model_ = nullptr;
    TypeAheadListView* list_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* selected_ = nullptr;
};

}  // namespace vireon
