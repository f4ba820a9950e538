#pragma once
// The "Collect ECG Records" dialog: pick a user, mark recordings, ">>" adds them to
// the collection (named after their owner, "__" and the old file name); OK asks for
// a new user and stores copies of the collected recordings under that user behind
// the progress window. The dialog closes only once the new user is stored; when it
// could not be, it stays open and says so. Controls carry their resource numbers as
// object names ("1098" users, "1099" recordings, "1100" the collection, "1121"
// ">>", "1122" Select All, "1123" Cancel All, "1124" Delete, "1125".."1127" the
// labels, "1" OK, "2" Cancel).
#include <functional>
#include <vector>

#include <QDialog>

#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/RecordCollection.h"
#include "vireon/storage/StorageTypes.h"

class QLabel;
class QPushButton;

namespace vireon {

class RecordListModel;
class TypeAheadListView;
class UserListModel;

class CollectDlg final : public QDialog {
    Q_OBJECT
public:
    // Runs the user dialog of OK to its end (QDialog::Accepted or Rejected).
    using DialogRunner = std::function<int(QDialog&)>;

    CollectDlg(MessageBoxes& boxes, DialogRunner runDialog, QWidget* parent = nullptr);
    ~CollectDlg() override;

    const std::vector<UserRecord>& Users() const;
    const std::vector<RecordSummary>& Recordings() const;
    const std::vector<RecordSummary>& Collection() const;
    int SelectedUser() const { return selectedUser_; }
    // The stored new user (after OK).
    const UserRecord& NewUser() const { return newUser_; }
    const CollectionResult& Result() const { return result_; }

    QWidget* Control(int id) const;
    TypeAheadListView* UserList() const { return users_; }
    TypeAheadListView* RecordingList() const { return recordings_; }
    TypeAheadListView* CollectionList() const { return collection_; }

public slots:
    void accept() override;
    // Cancel does nothing while the copies are being stored.
    void reject() override;

private:
    void OnUserSelectionChanged();
    void MarkAll(bool marked);
    void AddMarked();
    void DeleteMarked();
    void RefreshLabels();
    void SetRunning(bool running);
    void OnStored(bool ok);

    MessageBoxes& boxes_;
    DialogRunner runDialog_;
    WindowReporter reporter_;
    int selectedUser_ = -1;
    UserRecord newUser_;
    CollectionResult result_;
    bool running_ = false;

    UserListModel* userModel_ = nullptr;
    RecordListModel* recordingModel_ = nullptr;
    RecordListModel* collectionModel_ = nullptr;
    TypeAheadListView* users_ = nullptr;
    TypeAheadListView* recordings_ = nullptr;
    TypeAheadListView* collection_ = nullptr;
    QLabel* usersLabel_ = nullptr;
    QLabel* recordingsLabel_ = nullptr;
    QLabel* collectionLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vireon
