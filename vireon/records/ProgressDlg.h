#pragma once
// CProgressDlg: the small "Progress" window of long operations (exports, database
// files, pictures): a message line, a bar from 0 to 100 and its "%d %" text. The
// user cannot close it; the operation that opened it closes it when done.
#include <QString>

#include "vireon/records/ProgressParts.h"

class QLabel;

namespace vireon {

class CProgressDlg : public UnclosableDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    void SetMessage(const QString& message);
    // The bar at `percent` (clamped to 0..100) and the text "<percent> %".
    void SetPercent(int percent) { bar_->SetPercent(percent); }

    QString Message() const;
    QString PercentText() const { return bar_->PercentText(); }
    int BarValue() const { return bar_->BarValue(); }

private:
    QLabel* message_ = nullptr;
    PercentBar* bar_ = nullptr;
};

}  // namespace vireon
