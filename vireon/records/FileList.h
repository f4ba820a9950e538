#pragma once
// CFileList: the record list pane, top left in the main window. It lists the users
// and the recordings of the selected user, carries out the user and record commands
// the main frame forwards to it, and takes the recordings of a finished download.
#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "vireon/common/Reporter.h"
#include "vireon/device/DownloadRun.h"
#include "vireon/exports/HrvSpreadsheetExport.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/records/FileListExports.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/records/ReportOutputs.h"
#include "vireon/records/UploadState.h"
#include "vireon/storage/StorageTypes.h"

class QDialog;
class QLabel;

namespace vireon {

class CInformation;
class RecordListModel;
class TypeAheadListView;
class UserListModel;
struct UserFields;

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
    // Runs a dialog to its end and returns its result (QDialog::Accepted or
    // Rejected); the default runs it modally. Tests drive the dialog instead.
    using DialogRunner = std::function<int(QDialog&)>;

    explicit CFileList(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~CFileList() override;  // removes leftover working files of the data directory
    void SetLinks(Links links);
    void SetDialogRunner(DialogRunner runner);
    // The file and folder pickers of the exports and the opening of their files.
    void SetExportPickers(ExportPickers pickers);
    // How the report pages are printed and written (the frame gives the report
    // printer's), and the print dialogs.
    void SetReportOutputs(ReportOutputs outputs);
    void SetPrintDialogs(PrintDialogs dialogs);
    // The file picker of "Import ECG file": parent, the chosen file; empty when cancelled.
    using EcgFilePicker = std::function<QString(QWidget*)>;
    void SetEcgFilePicker(EcgFilePicker picker);

    // Loads the users of the default database and selects the first one.
    void OnInitialUpdate();

    // The commands the frame forwards (resource ids); false for an id that is not ours.
    static bool Handles(int commandId);
    bool HandleCommand(int commandId);

    void AddNewRecords(const std::vector<RecordSummary>& records);
    void LoadUserRecords(int32_t userSerial);
    void DisplayRecord(const RecordSummary& record);
    int CollectMarkedRecords();

    const std::vector<UserRecord>& Users() const;
    const std::vector<RecordSummary>& Records() const;
    const std::vector<RecordSummary>& MarkedRecords() const { return marked_; }
    int SelectedUser() const { return selectedUser_; }
    int SelectedRecord() const { return selectedRecord_; }

    TypeAheadListView* UserView() const { return userView_; }
    TypeAheadListView* RecordView() const { return recordView_; }

    // Height of the title and of the user list at first display, in pixels.
    static constexpr int kTitleHeight = 20;
    static constexpr int kUserListHeight = 200;

signals:
    // Emitted when HandleCommand receives one of its commands, before it runs.
    void commandReceived(int commandId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Selection and display.
    void OnUserSelectionChanged();
    void OnRecordSelectionChanged();
    void OnRecordPressed(const QModelIndex& index);
    void SelectUserRow(int row);
    void SelectRecordRow(int row);
    void NotifyUserChanged();

    // Commands.
    void NewUser();
    void ModifyUser();
    void DeleteUser();
    void FindUser();
    void DeleteMarkedRecords();
    // Exports (FileListExports.cpp).
    using SpreadsheetWork =
        std::function<bool(const std::filesystem::path&, Reporter&, const ExportProgress&)>;
    void OpenExportHrvDialog();
    void ExportHrvToExcel(const std::vector<UserRecord>& users, QWidget* window);
    void ExportMarkedToExcel();
    void RunSpreadsheetExport(QWidget* window, SpreadsheetWork work);
    void ExportIntervalsToFolder();
    void ShowReports(const CollectingReporter& reports);
    // The report pages (FileListPrinting.cpp, FileListPictures.cpp, FileListEmail.cpp).
    std::vector<int32_t> MarkedSerials() const;
    void PrintMarkedRecords();
    void PreviewMarkedRecords();
    void SavePicturesOfMarkedRecords();
    void ExportReportPdf();
    void EmailRecords();
    void ShowNotAvailable(int commandId);
    // Database files (FileListDatabase.cpp) and the upload (FileListUpload.cpp).
    void ExportAllData();
    void ImportDatabaseFile();
    void CollectIntoNewUser();
    void UploadUserDatabase();
    // Standard ECG files (FileListEcgImport.cpp).
    void ImportEcgFile();
    std::optional<UserFields> RunUserDialog(bool modify, const UserFields& fields, bool& saved);

    MessageBoxes& boxes_;
    WindowReporter reporter_;
    Links links_;
    DialogRunner runDialog_;
    ExportPickers pickers_ = ExportPickers::Desktop();
    ReportOutputs reportOutputs_;
    PrintDialogs printDialogs_ = PrintDialogs::Desktop();
    EcgFilePicker ecgPicker_;
    std::vector<RecordSummary> marked_;
    int selectedUser_ = -1;
    int selectedRecord_ = -1;
    bool selecting_ = false;  // the selection is being set by the pane itself
    UploadState upload_;

    QLabel* title_ = nullptr;
    UserListModel* userModel_ = nullptr;
    RecordListModel* recordModel_ = nullptr;
    TypeAheadListView* userView_ = nullptr;
    TypeAheadListView* recordView_ = nullptr;
};

}  // namespace vireon
