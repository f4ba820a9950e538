#pragma once
// BackgroundTask: one long operation run off the UI thread behind a CProgressDlg.
// The work gets a callback for its per cent, callable from its thread; the window
// is updated through queued calls, so it keeps repainting while the work runs. The
// window is modal to its parent window (shown, not executed: no nested event
// loop), so the user cannot start a second operation on the same data meanwhile.
// When the work returns, `done` runs on the UI thread, the window closes and the
// task deletes itself.
#include <functional>
#include <memory>
#include <thread>

#include <QObject>
#include <QString>

class QWidget;

namespace vireon {

class CProgressDlg;

class BackgroundTask final : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(int percent)>;
    using Work = std::function<void(const Progress& progress)>;

    // The window's caption and message; `parent` owns the task until it ends.
    BackgroundTask(QWidget* parent, const QString& caption, const QString& message);
    // Waits for the work if it still runs (the program is closing).
    ~BackgroundTask() override;

    // Starts the work once; `done` (may be empty) runs on the UI thread after it.
    void Start(Work work, std::function<void()> done);
    CProgressDlg& Window() const { return *window_; }

signals:
    // Emitted on the UI thread after `done`, before the task is deleted.
    void Finished();

private:
    void OnWorkReturned();

    std::unique_ptr<CProgressDlg> window_;
    std::function<void()> done_;
    std::thread thread_;
};

}  // namespace vireon
