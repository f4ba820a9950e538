// Where the main window opens, and that its panes cannot be resized.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitterHandle>
#include <QTest>

#include "tests/shell/ShellTestSupport.h"
#include "vireon/shell/ExSplitterWnd.h"
#include "vireon/shell/FramePlacement.h"

namespace vireon {
namespace {

// Checks the FramePlacement rule that decides where the 1024×768 main window opens, its
// application to the real frame together with title, icon and window flags, and the fixed splitter
// layout. The left column keeps kLeftColumnWidth as the window resizes, and dragging a splitter
// bar moves nothing. FramePlacement is a pure function of the screen size, so the first test
// traces it over a table of sizes and the second compares the real frame placed on the primary
// screen with the same function.
TEST(FramePlacementTest, CentresTheWindowClampsToZeroAndMaximisesOnlyOnA1024By768Screen) {
    struct Case {
        QSize screen;
        QPoint position;
        bool maximised;
    };
    // The window is centred: 1280x1024 gives (128,128) and 1366x768 gives (171,0). A negative
    // offset clamps to 0, so 1000x900 gives (0,66). The size stays 1024x768 even on an 800x600
    // screen, and only exactly 1024x768 maximises.
    const Case cases[] = {
        {{1024, 768}, {0, 0}, true},  {{1280, 1024}, {128, 128}, false}, {{1920, 1080}, {448, 156}, false},
        {{800, 600}, {0, 0}, false},  {{1000, 900}, {0, 66}, false},     {{1600, 700}, {288, 0}, false},
        {{1024, 769}, {0, 0}, false}, {{1025, 768}, {0, 0}, false},      {{1366, 768}, {171, 0}, false},
    };
    for (const Case& c : cases) {
        const FramePlacementResult placement = FramePlacement(c.screen);
        EXPECT_EQ(placement.rect, QRect(c.position, QSize(1024, 768)))
            << c.screen.width() << "x" << c.screen.height();
        EXPECT_EQ(placement.maximised, c.maximised) << c.screen.width() << "x" << c.screen.height();
    }
}

TEST(FramePlacementTest, TheRealFrameOpensByTheRuleOnTheScreen) {
    test::FrameFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Place returns whether it maximised; the rule's position is relative to the screen, hence the
    // screen's top-left is added below.
    const bool maximised = f.frame->Place(screen);
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    const FramePlacementResult expected = FramePlacement(screen.size());
    EXPECT_EQ(maximised, expected.maximised);
    EXPECT_EQ(f.frame->size(), QSize(1024, 768));
    EXPECT_EQ(f.frame->pos(), screen.topLeft() + expected.rect.topLeft());
    EXPECT_EQ(f.frame->windowTitle(), "Vireon - Heart Rate Variability Analysis Software (Demo Version)");
    // The frame offers minimise but no maximise button.
    EXPECT_FALSE(f.frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.frame->windowIcon().isNull());
}

TEST(FramePlacementTest, TheLeftColumnIs200WideAndStaysSoWhenTheWindowResizes) {
    test::FrameFixture f;
    f.frame->resize(1024, 768);
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    EXPECT_EQ(f.frame->OuterSplitter()->sizes().front(), kLeftColumnWidth);
    const QList<int> inner = f.frame->InnerSplitter()->sizes();
    ASSERT_EQ(inner.size(), 3);
    // The three panes keep the proportions 440 : 140 : 130 of the column's height.
    EXPECT_GT(inner[0], inner[1]);
    EXPECT_GT(inner[1], inner[2]);
    for (QSize size : {QSize(1280, 900), QSize(900, 700), QSize(1600, 1000)}) {
        f.frame->resize(size);
        // The short wait lets the layout settle before sizes are read.
        QTest::qWait(20);
        EXPECT_EQ(f.frame->OuterSplitter()->sizes().front(), kLeftColumnWidth) << size.width();
        EXPECT_EQ(f.frame->FileList()->width(), kLeftColumnWidth);
        // The analysis pane takes the rest of the width: the outer splitter minus the left column
        // and one bar.
        EXPECT_EQ(f.frame->Analysis()->width(),
                  f.frame->OuterSplitter()->width() - kLeftColumnWidth - CExSplitterWnd::kBarWidth);
    }
}

TEST(FramePlacementTest, DraggingASplitterBarChangesNoSizeAndTheCursorStaysTheArrow) {
    test::FrameFixture f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    for (CExSplitterWnd* splitter : {f.frame->OuterSplitter(), f.frame->InnerSplitter()}) {
        const QList<int> before = splitter->sizes();
        // Handle 0 sits before the first pane and is not shown, so the bars start at 1.
        for (int i = 1; i < splitter->count(); ++i) {
            QSplitterHandle* handle = splitter->handle(i);
            ASSERT_NE(handle, nullptr);
            // The bar takes 2 pixels of the layout (Qt widens its grab area around them).
            const QRect bar = handle->contentsRect();
            EXPECT_LE(splitter->orientation() == Qt::Horizontal ? bar.width() : bar.height(), 2);
            EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
            const QPoint start = handle->rect().center();
            // Two 60-pixel steps along the splitter's axis would move an ordinary splitter bar.
            const QPoint step = splitter->orientation() == Qt::Horizontal ? QPoint(60, 0) : QPoint(0, 60);
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            QTest::mouseMove(handle, start + step);
            QTest::mouseMove(handle, start + step * 2);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, start + step * 2);
            EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
        }
        // After all drags the splitter's sizes are exactly as before.
        EXPECT_EQ(splitter->sizes(), before);
    }
}

}  // namespace
}  // namespace vireon
