#pragma once
// CFileList: the record list pane, top left in the main window. It lists the users
// and the recordings of the selected user, carries out the user and record commands
// the main frame forwards to it, and takes the recordings of a finished download.
#include <functional>
#include <vector>

#include <QWidget>

#include "vireon/device/DownloadRun.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

class CInformation;

class CFileList : public QWidget {
    Q_OBJECT
public:
    // The other panes the list talks to; the frame sets them once.
    struct Links {
        CInformation* information = nullptr;
        // The analysis view: show a record (serialno -1: clear it).
        std::function<void(const RecordSummary&)> showRecord;
        // The analysis view: store the shown record if it was modified.
        std::function<void()> saveShownRecord;
        // The connection pane: the user a download is stored for (empty name: none).
        std::function<void(const DownloadUser&)> userChanged;
    };

    explicit CFileList(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~CFileList() override;  // removes leftover working files of the data directory
    void SetLinks(Links links);

    // Loads the users of the default database and selects the first one.
    void OnInitialUpdate();

    // The commands the frame forwards (resource ids); false for an id that is not ours.
    static bool Handles(int commandId);
    bool HandleCommand(int commandId);

    void AddNewRecords(const std::vector<RecordSummary>& records);
    void LoadUserRecords(int32_t userSerial);
    void DisplayRecord(const RecordSummary& record);
    int CollectMarkedRecords();

    const std::vector<UserRecord>& Users() const { return users_; }
    const std::vector<RecordSummary>& Records() const { return records_; }
    const std::vector<RecordSummary>& MarkedRecords() const { return marked_; }
    int SelectedUser() const { return selectedUser_; }
    int SelectedRecord() const { return selectedRecord_; }

signals:
    // Emitted when HandleCommand receives one of its commands, before it runs.
    void commandReceived(int commandId);

private:
    MessageBoxes& boxes_;
    Links links_;
    std::vector<UserRecord> users_;
    std::vector<RecordSummary> records_;
    std::vector<RecordSummary> marked_;
    int selectedUser_ = -1;
    int selectedRecord_ = -1;
};

}  // namespace vireon
