#include "vireon/records/BackgroundTask.h"

#include <QMetaObject>
#include <QWidget>

#include "vireon/records/ProgressDlg.h"

namespace vireon {

BackgroundTask::BackgroundTask(QWidget* parent, const QString& caption, const QString& message)
    : QObject(parent) {
    window_ = std::make_unique<CProgressDlg>(parent);
    window_->setWindowTitle(caption);
    window_->SetMessage(message);
    window_->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
}

BackgroundTask::~BackgroundTask() {
    if (thread_.joinable()) thread_.join();
}

void BackgroundTask::Start(Work work, std::function<void()> done) {
    if (thread_.joinable()) return;
    done_ = std::move(done);
    window_->show();
    // The window lives until the thread has been joined, so the calls always find it.
    CProgressDlg* window = window_.get();
    Progress progress = [window](int percent) {
        QMetaObject::invokeMethod(
            window, [window, percent] { window->SetPercent(percent); }, Qt::QueuedConnection);
    };
    thread_ = std::thread([this, work = std::move(work), progress = std::move(progress)] {
        work(progress);
        QMetaObject::invokeMethod(this, &BackgroundTask::OnWorkReturned, Qt::QueuedConnection);
    });
}

void BackgroundTask::OnWorkReturned() {
    thread_.join();
    window_->hide();
    if (done_) done_();
    emit Finished();
    deleteLater();
}

}  // namespace vireon
