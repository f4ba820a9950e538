// WindowReporter: reports from the UI thread are shown at once; reports from other
// threads reach the message boxes on the UI thread, without the caller waiting.
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "vireon/records/MessageBoxes.h"

namespace vireon {
namespace {

// Records the thread each box was shown on.
class ThreadNotingBoxes final : public MessageBoxes {
public:
    void Show(const QString& caption, const QString& text, ReportIcon) override {
        shownOn.push_back(QThread::currentThread());
        texts.push_back(caption + ": " + text);
    }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    std::vector<QThread*> shownOn;
    std::vector<QString> texts;
};

TEST(WindowReporterTest, ReportsOnTheUiThreadAreShownAtOnce) {
    ThreadNotingBoxes boxes;
    WindowReporter reporter(boxes);
    reporter.Report("Attention", "Please send data again.  ", ReportIcon::Warning);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Attention: Please send data again.  ");
    EXPECT_EQ(boxes.shownOn[0], QThread::currentThread());
}

TEST(WindowReporterTest, ReportsFromAnotherThreadAreQueuedToTheUiThread) {
    ThreadNotingBoxes boxes;
    WindowReporter reporter(boxes);
    std::thread worker([&] { reporter.Report("SQLite Error", "disk I/O error", ReportIcon::Error); });
    worker.join();
    EXPECT_TRUE(boxes.texts.empty()) << "shown on the worker thread";
    QElapsedTimer clock;
    clock.start();
    while (boxes.texts.empty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "SQLite Error: disk I/O error");
    EXPECT_EQ(boxes.shownOn[0], QThread::currentThread());
}

TEST(WindowReporterTest, TextThatIsNotUtf8BecomesReplacementCharacters) {
    const std::string latin1 = "M\xfcller";  // Latin-1 u-umlaut, not UTF-8
    QString shown = FromCore(latin1);
    EXPECT_EQ(shown, QString::fromUtf8("M\xef\xbf\xbdller"));
    EXPECT_EQ(ToCore(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f")), "Gr\xc3\xbc\xc3\x9f");
}

}  // namespace
}  // namespace vireon
