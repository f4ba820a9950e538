#pragma once
// CConnection: the connection pane, bottom left in the main window, the face of the
// core's download run (vireon/device/DownloadRun.h). It shows whether the
// recorder's adapter is there, shows the progress of a download, shows the run's
// messages, and hands the stored records to the record list.
//
// Threads: the run calls its hooks, its progress and its reporter on its own
// thread; each call only posts a queued call to this pane (or to the reporter), so
// the widgets change on the UI thread alone and the run never waits for them. The
// destructor shuts the run down (bounded); no call reaches the pane afterwards.
#include <memory>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "vireon/device/DownloadRun.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/records/MessageBoxes.h"

class QLabel;

namespace vireon {

class CDownloadProgressDlg;

class CConnection : public QWidget {
    Q_OBJECT
public:
    // `options` as for the download run (tests give a device and a database); an
    // empty database is the default database of the data directory.
    CConnection(MessageBoxes& boxes, DownloadRunOptions options, QWidget* parent = nullptr);
    // Shuts the download run down (bounded; no call reaches this pane afterwards).
    ~CConnection() override;

    // Starts the download run.
    void OnInitialUpdate();
    // The user downloads are stored for; any time, from the UI thread.
    void SetUser(const DownloadUser& user);

    // What the pane shows: whether the adapter is there (the state icon), the
    // progress window of the download under way (nullptr when none), and whether
    // the wait cursor is up while a download is stored.
    bool AdapterPresent() const { return adapterPresent_; }
    CDownloadProgressDlg* ProgressDialog() const { return dialog_.get(); }
    bool WaitCursorShown() const { return waitCursor_; }

signals:
    // A download was stored; the records in batch order.
    void recordsStored(const std::vector<vireon::RecordSummary>& records);

private:
    class QueuedProgress;
    class OrderedBoxes;

    QLabel* AddIcon(int iconId, const QString& fallback);
    void ShowAdapter(bool present, const QString& devicePath);
    void BeginProgress(const QString& userName, int totalRecords);
    void SetProgressTotal(int totalRecords);
    void UpdateProgress(int percent, int recordsReceived);
    void EndProgress();
    void WatchHandOver();
    void AttemptEnded(const DownloadAttempt& attempt);
    void SetWaitCursor(bool on);

    std::unique_ptr<OrderedBoxes> boxes_;
    WindowReporter reporter_;
    std::unique_ptr<QueuedProgress> progress_;
    std::unique_ptr<DownloadRun> run_;
    std::unique_ptr<CDownloadProgressDlg> dialog_;
    QLabel* stateIcon_ = nullptr;
    QTimer handOverWatch_;
    bool adapterPresent_ = false;
    bool waitCursor_ = false;
};

// The one calm message about the recordings of a download that were not stored
// (skipped by the store step, or kept because they were never stored): how many
// of how many, and the folders that hold them. Empty when every one was stored.
QString UnstoredRecordingsText(const DownloadAttempt& attempt);

}  // namespace vireon
