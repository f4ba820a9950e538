#pragma once
// CConnection: the connection pane, bottom left in the main window, the face of the
// core's download run (vireon/device/DownloadRun.h). It shows whether the
// recorder's adapter is there, shows the progress of a download, shows the run's
// messages, and hands the stored records to the record list.
#include <memory>
#include <vector>

#include <QWidget>

#include "vireon/device/DownloadRun.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/records/MessageBoxes.h"

namespace vireon {

class CConnection : public QWidget {
    Q_OBJECT
public:
    // `options` as for the download run (tests give a device and a database).
    CConnection(MessageBoxes& boxes, DownloadRunOptions options, QWidget* parent = nullptr);
    // Shuts the download run down (bounded; no call reaches this pane afterwards).
    ~CConnection() override;

    // Starts the download run.
    void OnInitialUpdate();
    // The user downloads are stored for; any time, from the UI thread.
    void SetUser(const DownloadUser& user);

signals:
    // A download was stored; the records in batch order.
    void recordsStored(const std::vector<vireon::RecordSummary>& records);

private:
    MessageBoxes& boxes_;
    DownloadRunOptions options_;
};

}  // namespace vireon
