#pragma once
// CProgressDlg: the small "Progress" window of long operations (exports, database
// files, pictures): a message line, a bar from 0 to 100 and its "%d %" text. The
// user cannot close it; the operation that opened it closes it when done.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace vireon {

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    void SetMessage(const QString& message);
    // The bar at `percent` (clamped to 0..100) and the text "<percent> %".
    void SetPercent(int percent);

    QString Message() const;
    QString PercentText() const;
    int BarValue() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // Escape and the window manager's close end up here: the window stays.
    void reject() override;

private:
    QLabel* message_ = nullptr;
    QLabel* percent_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace vireon
