#pragma once
// The "Import Database" dialog: "..." picks another database file, whose users are
// listed with whether each is new here or matches a registered user by ID; OK
// imports every user and recording of it into the default database behind the
// progress window and closes the dialog. Controls carry their resource numbers as
// object names ("1107" the path, "1108" the "..." button, "1091" the list, "1" OK,
// "2" Cancel).
#include <functional>
#include <vector>

#include <QDialog>

#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/DatabaseImport.h"
#include "vireon/storage/StorageTypes.h"

class QLineEdit;
class QPushButton;

namespace vireon {

class TypeAheadListView;
class UserListModel;

class ImportDlg final : public QDialog {
    Q_OBJECT
public:
    // Runs the file dialog of "..." to its end (QDialog::Accepted or Rejected).
    using DialogRunner = std::function<int(QDialog&)>;

    ImportDlg(MessageBoxes& boxes, DialogRunner runDialog, QWidget* parent = nullptr);
    ~ImportDlg() override;

    const std::vector<UserRecord>& SourceUsers() const;
    // What the import did (after OK).
    const ImportResult& Result() const { return result_; }
    QWidget* Control(int id) const;
    TypeAheadListView* UserList() const { return users_; }

public slots:
    // OK: imports the chosen file; the dialog closes when the import has run.
    void accept() override;
    // Cancel does nothing while the import runs.
    void reject() override;

private:
    void OnBrowse();
    void SetRunning(bool running);

    MessageBoxes& boxes_;
    DialogRunner runDialog_;
    WindowReporter reporter_;
    QString source_;
    ImportResult result_;
    bool running_ = false;

    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    UserListModel* model_ = nullptr;
    TypeAheadListView* users_ = nullptr;
};

}  // namespace vireon
