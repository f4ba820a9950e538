#pragma once
// Pieces the progress windows share: a dialog the user cannot close (the work that
// opened it closes it), and the bar from 0 to 100 with its "%d %" text beside it.
#include <QDialog>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace vireon {

// A title bar without a close button; Escape and the window manager's close are
// ignored.
class UnclosableDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnclosableDialog(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;
};

// The bar (object name `barId`) and the per-cent text (`percentId`).
class PercentBar : public QWidget {
    Q_OBJECT
public:
    PercentBar(int barId, int percentId, QWidget* parent);
    // The bar at `percent` clamped to 0..100 and the text "<percent> %".
    void SetPercent(int percent);
    QString PercentText() const;
    int BarValue() const;

private:
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
};

}  // namespace vireon
