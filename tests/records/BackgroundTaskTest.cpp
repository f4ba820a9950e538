// The progress window and the background task behind it: the work runs on a thread
// of its own while the window keeps painting, the per cent arrives in order, the
// completion runs on the UI thread and the task cleans itself up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "vireon/records/BackgroundTask.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon::test {
namespace {

// Pumps events until `ready` or about five seconds have passed.
template <typename Ready>
bool PumpUntil(Ready ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return ready();
}

TEST(ProgressDlgTest, PercentTextAndBarFollowSetPercentWithinRange) {
    CProgressDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Progress");
    EXPECT_EQ(dialog.PercentText(), "0 %");
    const struct {
        int given;
        int shown;
    } cases[] = {{1, 1}, {57, 57}, {100, 100}, {-3, 0}, {140, 100}};
    for (const auto& c : cases) {
        dialog.SetPercent(c.given);
        EXPECT_EQ(dialog.BarValue(), c.shown) << c.given;
        EXPECT_EQ(dialog.PercentText(), QString("%1 %").arg(c.shown)) << c.given;
    }
    dialog.SetMessage("Exporting data..");
    EXPECT_EQ(dialog.Message(), "Exporting data..");
    auto* bar = dialog.findChild<QProgressBar*>(QString::number(res::kProgressBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 100);
    // The user cannot close it.
    dialog.show();
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.close());
}

TEST(BackgroundTaskTest, WorkRunsOffTheUiThreadWhileTheWindowKeepsGoing) {
    QWidget parent;
    parent.show();
    auto* task = new BackgroundTask(&parent, "Export RRIs", "Exporting data..");
    QPointer<BackgroundTask> alive = task;
    std::atomic<bool> release{false};
    std::thread::id workThread;
    std::vector<QString> seen;  // the per-cent texts the window showed
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (alive.isNull()) return;
        if (seen.empty() || seen.back() != task->Window().PercentText())
            seen.push_back(task->Window().PercentText());
    });
    timer.start(1);
    bool doneOnUiThread = false;
    QString percentAtDone;
    task->Start(
        [&](const BackgroundTask::Progress& progress) {
            workThread = std::this_thread::get_id();
            progress(40);
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            progress(100);
        },
        [&] {
            doneOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            percentAtDone = task->Window().PercentText();
        });
    EXPECT_TRUE(task->Window().isVisible());
    EXPECT_EQ(task->Window().windowTitle(), "Export RRIs");
    EXPECT_EQ(task->Window().Message(), "Exporting data..");
    // While the work waits, the UI thread goes on: the timer ticks and 40 % shows.
    ASSERT_TRUE(PumpUntil([&] { return ticks > 20 && task->Window().PercentText() == "40 %"; }));
    EXPECT_NE(workThread, std::this_thread::get_id());
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(doneOnUiThread);
    EXPECT_EQ(percentAtDone, "100 %");
    // The window showed the work's 40 % while the work waited.
    EXPECT_NE(std::find(seen.begin(), seen.end(), QString("40 %")), seen.end());
}

}  // namespace
}  // namespace vireon::test
