#pragma once
// CDownloadProgressDlg: the small modeless window shown while a recorder sends its
// recordings: the user they are stored for, the record counts and a per-cent bar.
// The user cannot close it (no close button; Escape and close requests are
// ignored): the connection pane that made it destroys it when the download ends.
#include <QString>

#include "vireon/records/ProgressParts.h"

class QLabel;

namespace vireon {

class CDownloadProgressDlg : public UnclosableDialog {
    Q_OBJECT
public:
    explicit CDownloadProgressDlg(QWidget* parent = nullptr);
    ~CDownloadProgressDlg() override;

    // Shows the window for a download: the user, the total (0 until the recorder
    // tells it), nothing received yet, the bar at 1 and "1 %".
    void Begin(const QString& userName, int totalRecords);
    void SetTotal(int totalRecords);
    // The bar at `percent` (0..100), its text "%d %", the records received so far.
    void Update(int percent, int recordsReceived);

    // What the fields show (controls 1028, 1025, 1026, 1009, 1008).
    QString UserName() const;
    QString TotalText() const;
    QString ReceivedText() const;
    QString PercentText() const;
    int BarValue() const;

private:
    QLabel* userName_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* received_ = nullptr;
    PercentBar* bar_ = nullptr;
};

}  // namespace vireon
