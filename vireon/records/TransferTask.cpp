#include "vireon/records/TransferTask.h"

#include <memory>

#include <QMetaObject>

#include "vireon/records/BackgroundTask.h"
#include "vireon/records/ProgressDlg.h"

namespace vireon {

namespace {

struct TransferState {
    CollectingReporter reports;
    bool ok = false;  // written by the work, read after its thread has been joined
};

}  // namespace

void StartTransfer(QWidget* parent, MessageBoxes& boxes, const QString& caption, const QString& message,
                   TransferWork work, std::function<void(bool ok)> done) {
    auto* task = new BackgroundTask(parent, caption, message);
    auto state = std::make_shared<TransferState>();
    CProgressDlg* window = &task->Window();
    task->Start(
        [work = std::move(work), state, window](const BackgroundTask::Progress& percent) {
            const TransferProgress progress = [&percent, window](int value, std::string_view text) {
                percent(value);
                const QString line = FromCore(text);
                QMetaObject::invokeMethod(
                    window, [window, line] { window->SetMessage(line); }, Qt::QueuedConnection);
            };
            state->ok = work(state->reports, progress);
        },
        [&boxes, state, done = std::move(done)] {
            for (const CollectingReporter::Entry& entry : state->reports.Entries())
                boxes.Show(FromCore(entry.caption), FromCore(entry.text), entry.icon);
            if (done) done(state->ok);
        });
}

}  // namespace vireon
