// The main window and the splash window as a person sees them.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "tests/shell/ShellTestSupport.h"
#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/SplashWindow.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/AnalysisPage.h"
#include "vireon/views/PageTabCtrl.h"

namespace vireon {
namespace {

TEST(MainWindowLookTest, APictureOfTheMainWindowIsNotBlank) {
    test::FrameFixture f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    EXPECT_GT(test::DistinctColours(*f.frame), 12);
    // The toolbar alone shows its images.
    EXPECT_GT(test::DistinctColours(*f.frame->ToolBar()), 12);
    // The analysis view before a record is chosen: its four tabs, all disabled,
    // over the ECG page's empty panel.
    CPageTabCtrl* tabs = f.frame->Analysis()->Tabs();
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < tabs->count(); ++i) EXPECT_FALSE(tabs->IsPageEnabled(i)) << i;
    EXPECT_TRUE(f.frame->Analysis()->PageAt(CAnalysis::kEcgPage)->isVisible());
    EXPECT_LE(test::DistinctColours(*f.frame->Analysis()->PageAt(CAnalysis::kEcgPage)), 3);
    // The status bar has no indicator panes.
    EXPECT_TRUE(f.frame->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() <= 1);
}

TEST(MainWindowLookTest, EveryPictureOfTheProgramIsThere) {
    struct Case {
        int number;
        QSize size;
    };
    using namespace res;
    const Case cases[] = {
        {kIconProgram, {64, 64}},       {kIconLinkLeft, {32, 32}},       {kIconAdapterPresent, {32, 32}},
        {kIconAdapterAbsent, {32, 32}}, {kIconLinkRight, {32, 32}},      {kIconDownload, {32, 32}},
        {kBitmapUserImages, {32, 16}},  {kBitmapRecordImages, {17, 17}}, {kBitmapSplash, {400, 260}},
        {kBitmapToolbar, {221, 17}},
    };
    for (const Case& c : cases) {
        const QImage image = PictureImage(c.number);
        EXPECT_EQ(image.size(), c.size) << c.number;
    }
}

TEST(MainWindowLookTest, TheSplashShowsItsBitmapAndHidesOnAKeyOrOnceTheWindowIsUp) {
    SplashWindow splash;
    EXPECT_EQ(splash.size(), QSize(400, 260));
    splash.ShowSplash();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash.geometry().center(), screen.center());
    EXPECT_GT(test::DistinctColours(splash), 12);

    // A key press hides it and goes no further.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_A);
    EXPECT_FALSE(splash.isVisible());

    // Shown again, it stays at least its minimum time, and goes once the window is up.
    splash.ShowSplash();
    QElapsedTimer clock;
    clock.start();
    splash.FinishWhenShown(&other);
    EXPECT_TRUE(splash.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    EXPECT_GE(clock.elapsed(), SplashWindow::kMinimumMs - 100);
    EXPECT_LT(clock.elapsed(), SplashWindow::kMaximumMs + 500);

    // Without a window, the time limit hides it.
    splash.ShowSplash();
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 4000);
    EXPECT_GE(clock.elapsed(), SplashWindow::kMaximumMs - 100);
    EXPECT_LT(clock.elapsed(), SplashWindow::kMaximumMs + 500);
}

}  // namespace
}  // namespace vireon
