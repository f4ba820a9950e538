// The tab control of the analysis view: pages per tab, disabled tabs, label colours.
#include <memory>

#include <gtest/gtest.h>
#include <QCursor>
#include <QSignalSpy>
#include <QTest>

#include "vireon/views/PageTabCtrl.h"

namespace vireon {
namespace {

// Fixture: a shown window holding one CPageTabCtrl and four pages. The pages are children of the
// window, not of the tab control, so the window deletes all of them.
struct Tabs {
    QWidget window;
    CPageTabCtrl* tabs = new CPageTabCtrl(&window);
    QWidget* pages[4] = {new QWidget(&window), new QWidget(&window), new QWidget(&window),
                         new QWidget(&window)};

    Tabs() {
        window.resize(600, 400);
        tabs->setGeometry(0, 0, 600, 26);
        const char* labels[] = {"ECG", "Time Domain", "Frequency Domain", "Report"};
        for (int i = 0; i < 4; ++i) {
            // Each page gets its own height (300 to 303), so the placement test can tell that the
            // control keeps every page's size instead of giving them one size.
            pages[i]->resize(600, 300 + i);
            tabs->AddPage(pages[i], labels[i]);
        }
        window.show();
        // Waits until the window is on screen so that isVisible() reports what the control has
        // shown or hidden.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Returns the index of the one visible page, or -1 when none is visible. Two visible pages
    // fail the test; the later index is returned (pages 0 and 2 give 2).
    int Shown() const {
        int shown = -1;
        for (int i = 0; i < 4; ++i) {
            if (pages[i]->isVisible()) {
                EXPECT_EQ(shown, -1) << "two pages shown";
                shown = i;
            }
        }
        return shown;
    }
};

TEST(PageTabCtrlTest, PagesArePlacedBelowTheTabsAndOnlyTheFirstIsShown) {
    Tabs t;
    for (int i = 0; i < 4; ++i) {
        // Each page sits at x 0 and kPageOffset down, below the tab row.
        EXPECT_EQ(t.pages[i]->pos(), QPoint(0, CPageTabCtrl::kPageOffset));
        EXPECT_EQ(t.pages[i]->size(), QSize(600, 300 + i));
        EXPECT_EQ(t.tabs->Page(i), t.pages[i]);
        EXPECT_TRUE(t.tabs->IsPageEnabled(i));
    }
    EXPECT_EQ(t.tabs->currentIndex(), 0);
    EXPECT_EQ(t.Shown(), 0);
}

TEST(PageTabCtrlTest, ClickingATabShowsItsPageAndClickingADisabledTabChangesNothing) {
    Tabs t;
    // Clicks the middle of tab 2's rectangle, as a user would.
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.tabs->tabRect(2).center());
    EXPECT_EQ(t.tabs->currentIndex(), 2);
    EXPECT_EQ(t.Shown(), 2);

    t.tabs->EnablePage(1, false);
    EXPECT_FALSE(t.tabs->IsPageEnabled(1));
    // Tab 1 is disabled, so this click must leave tab 2 current and its page shown.
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.tabs->tabRect(1).center());
    EXPECT_EQ(t.tabs->currentIndex(), 2);
    EXPECT_EQ(t.Shown(), 2);

    // The keyboard steps over the disabled tab.
    t.tabs->setFocus();
    // From tab 2, Left passes over disabled tab 1 and lands on tab 0.
    QTest::keyClick(t.tabs, Qt::Key_Left);
    EXPECT_EQ(t.tabs->currentIndex(), 0);
    EXPECT_EQ(t.Shown(), 0);

    // Even code that sets a disabled tab current gets the previous tab back.
    t.tabs->setCurrentIndex(1);
    // Setting disabled tab 1 from code is undone: tab 0, the tab current before, is current again.
    EXPECT_EQ(t.tabs->currentIndex(), 0);
    EXPECT_EQ(t.Shown(), 0);

    t.tabs->EnablePage(1, true);
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.tabs->tabRect(1).center());
    EXPECT_EQ(t.tabs->currentIndex(), 1);
    EXPECT_EQ(t.Shown(), 1);
}

// SelectPage returns true when the tab is current or becomes current. It returns false for a
// disabled or out-of-range index and changes nothing then.
TEST(PageTabCtrlTest, SelectPageAnswersForTheCurrentADisabledAndAnotherTab) {
    Tabs t;
    t.tabs->EnablePage(3, false);
    struct Case {
        int index;
        bool result;
        int currentAfter;
    };
    // The cases run in order and each starts from the tab the last one left current. For example,
    // -1 and 4 are both refused while tab 2 stays current.
    const Case cases[] = {
        {0, true, 0},    // already current
        {3, false, 0},   // disabled: nothing changes
        {2, true, 2},    // another enabled tab
        {2, true, 2},    // current again
        {-1, false, 2},  // out of range
        {4, false, 2},  {1, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.tabs->SelectPage(c.index), c.result) << c.index;
        EXPECT_EQ(t.tabs->currentIndex(), c.currentAfter) << c.index;
        EXPECT_EQ(t.Shown(), c.currentAfter) << c.index;
    }
}

TEST(PageTabCtrlTest, LabelsUseThePaletteUnlessColoursAreSet) {
    Tabs t;
    t.tabs->EnablePage(3, false);
    const QPalette palette = t.tabs->palette();
    // With no colours set, labels take the palette's ButtonText colour, and a disabled tab takes
    // the Disabled group's ButtonText colour.
    EXPECT_EQ(t.tabs->LabelColour(0), palette.color(QPalette::ButtonText));
    EXPECT_EQ(t.tabs->LabelColour(1), palette.color(QPalette::ButtonText));
    EXPECT_EQ(t.tabs->LabelColour(3), palette.color(QPalette::Disabled, QPalette::ButtonText));

    // Once set, the selected colour goes to current tab 0, the normal colour to other enabled tabs
    // and the disabled colour to tab 3.
    t.tabs->SetSelectedColour(Qt::darkBlue);
    t.tabs->SetNormalColour(Qt::darkGreen);
    t.tabs->SetDisabledColour(Qt::lightGray);
    t.tabs->SetHoverColour(Qt::red);
    EXPECT_EQ(t.tabs->LabelColour(0), QColor(Qt::darkBlue));
    EXPECT_EQ(t.tabs->LabelColour(1), QColor(Qt::darkGreen));
    EXPECT_EQ(t.tabs->LabelColour(3), QColor(Qt::lightGray));

    // Hover highlighting is off until asked for.
    QTest::mouseMove(t.tabs, t.tabs->tabRect(1).center());
    EXPECT_EQ(t.tabs->HoveredTab(), -1);
    t.tabs->EnableHover(true);
    // This point is one pixel off the earlier move, so the cursor is at a new position now that
    // hover is on.
    QTest::mouseMove(t.tabs, t.tabs->tabRect(1).center() + QPoint(1, 0));
    EXPECT_EQ(t.tabs->HoveredTab(), 1);
    EXPECT_EQ(t.tabs->LabelColour(1), QColor(Qt::red));
    // A disabled tab is never highlighted.
    QTest::mouseMove(t.tabs, t.tabs->tabRect(3).center());
    EXPECT_EQ(t.tabs->HoveredTab(), -1);
    QTest::mouseMove(t.tabs, t.tabs->tabRect(2).center());
    EXPECT_EQ(t.tabs->HoveredTab(), 2);
    // Off the bar, the timer clears the highlight.
    QTest::mouseMove(&t.window, QPoint(300, 200));
    // The cursor itself is also placed off the bar. QTRY polls for up to 1000 ms while the timer
    // clears the highlight.
    QCursor::setPos(t.window.mapToGlobal(QPoint(300, 200)));
    QTRY_COMPARE_WITH_TIMEOUT(t.tabs->HoveredTab(), -1, 1000);
    // Once the highlight is gone, tab 2 is neither current nor hovered, so it is back to the
    // normal colour.
    EXPECT_EQ(t.tabs->LabelColour(2), QColor(Qt::darkGreen));
}

}  // namespace
}  // namespace vireon
