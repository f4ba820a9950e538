// The main window's toolbar: its buttons in order, their images, and the two
// buttons that drop a menu.
#include <gtest/gtest.h>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/shell/ShellTestSupport.h"
#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/CommandTable.h"
#include "vireon/shell/DropDownToolBar.h"

namespace vireon {
namespace {

using namespace res;

// Checks the main frame's CDropDownToolBar: the order of its buttons by command id, their tooltips
// and icons, and the two drop-down buttons that open the Database and Export menus directly below
// themselves. It also checks how CutImageList slices an image strip into equal-width images whose
// top-left pixel colour becomes transparent. Actions are identified by the command id in their
// data(), the same id the frame's Action lookup uses, so toolbar, menus and command table share
// the same QAction objects. The last test loads the real toolbar bitmap through SetImageLists and
// inspects every image in the normal, active and disabled modes.
TEST(DropDownToolBarTest, TheButtonsComeInTheirOrderWithSeparatorsAndTooltips) {
    test::FrameFixture f;
    QList<int> ids;
    for (QAction* action : f.frame->ToolBar()->actions())
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    const QList<int> expected{kCmdNewUser,
                              kCmdModifyUser,
                              kCmdDeleteUser,
                              kCmdFindUser,
                              0,
                              kCmdDeleteRecords,
                              kCmdPrintPreview,
                              kCmdPrint,
                              kCmdSavePictures,
                              kCmdEmail,
                              0,
                              kCmdSettings,
                              0,
                              kCmdDatabaseDropDown,
                              0,
                              kCmdExportDropDown,
                              0,
                              kCmdAbout};
    EXPECT_EQ(ids, expected);
    struct Tip {
        int id;
        const char* text;
    };
    for (const Tip& tip :
         {Tip{kCmdNewUser, "Create new user"}, Tip{kCmdDeleteRecords, "Delete selected records"},
          Tip{kCmdSettings, "Analysis Configuration Setting"}, Tip{kCmdSavePictures, "Save to picture file"}})
        EXPECT_EQ(f.frame->Action(tip.id)->toolTip(), tip.text);
    // Every button other than a separator needs a tooltip and an icon.
    for (int id : expected) {
        if (id == 0) continue;
        EXPECT_FALSE(f.frame->Action(id)->toolTip().isEmpty()) << id;
        EXPECT_FALSE(f.frame->Action(id)->icon().isNull()) << id;
    }
}

TEST(DropDownToolBarTest, TheDropDownButtonsOpenTheDatabaseAndExportMenus) {
    test::FrameFixture f;
    CDropDownToolBar* bar = f.frame->ToolBar();
    EXPECT_TRUE(bar->DropDownArrows());
    struct Case {
        int button;
        QMenu* menu;
        QList<int> items;
    };
    const Case cases[] = {
        {kCmdDatabaseDropDown, f.frame->DatabaseMenu(), {kCmdExportDatabase, kCmdImportDatabase}},
        {kCmdExportDropDown,
         f.frame->ExportMenu(),
         {kCmdExportEcgData, kCmdExportHrv, kCmdExportIntervals, kCmdUpload}},
    };
    EXPECT_EQ(f.frame->DatabaseMenu()->objectName(), "menu182");
    EXPECT_EQ(f.frame->ExportMenu()->objectName(), "menu193");
    for (const Case& c : cases) {
        QToolButton* button = bar->Button(c.button);
        ASSERT_NE(button, nullptr);
        // The button drops the frame's own menu object, not a copy of it.
        EXPECT_EQ(button->menu(), c.menu);
        QList<int> items;
        for (QAction* action : c.menu->actions()) items << action->data().toInt();
        EXPECT_EQ(items, c.items);
        // Each menu item is the very action the frame registers under its id, so the enabled state
        // set on it shows in both the menu and the button's menu.
        for (QAction* action : c.menu->actions()) EXPECT_EQ(action, f.frame->Action(action->data().toInt()));
    }
    EXPECT_EQ(f.frame->Action(kCmdUpload)->text(), "&Upload To Sever");
}

TEST(DropDownToolBarTest, ADropDownMenuOpensDirectlyBelowItsButton) {
    test::FrameFixture f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    for (int id : {kCmdDatabaseDropDown, kCmdExportDropDown}) {
        QToolButton* button = f.frame->ToolBar()->Button(id);
        QMenu* menu = button->menu();
        QRect shownAt;
        // Clicking the button runs the menu's popup loop, so the timer reads the menu's geometry
        // while it is open and then closes it to let mouseClick return.
        QTimer::singleShot(50, menu, [&] {
            shownAt = menu->geometry();
            menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // The button's bottom-left corner in global coordinates, where the menu's top-left must
        // be.
        const QPoint buttonBottomLeft = button->mapToGlobal(QPoint(0, button->height()));
        EXPECT_EQ(shownAt.topLeft(), buttonBottomLeft) << id;
        // Choosing from the menu does not run the button's own (empty) command.
        EXPECT_TRUE(f.boxes.Boxes().empty());
    }
}

TEST(DropDownToolBarTest, TheFirstPixelColourBecomesTransparentInEveryImage) {
    // A strip of three 4-pixel images: magenta ground with one red, green and blue pixel.
    QImage strip(12, 3, QImage::Format_RGB32);
    // Magenta at (0,0) is the ground colour that must turn transparent.
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(1, 1, Qt::red);
    strip.setPixelColor(6, 2, Qt::green);
    strip.setPixelColor(11, 0, Qt::blue);
    // Width 4 cuts the 12-pixel strip into 3 images; the green pixel at x=6 lands at x=2 of image
    // 1, and the blue at x=11 at x=3 of image 2.
    const QList<QImage> images = CDropDownToolBar::CutImageList(strip, 4);
    ASSERT_EQ(images.size(), 3);
    const QPoint kept[] = {{1, 1}, {2, 2}, {3, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(images[i].size(), QSize(4, 3));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int alpha = images[i].pixelColor(x, y).alpha();
                EXPECT_EQ(alpha, QPoint(x, y) == kept[i] ? 255 : 0) << i << " " << x << "," << y;
            }
        }
    }
    // A width larger than the strip, or a null image, gives no images at all.
    EXPECT_TRUE(CDropDownToolBar::CutImageList(strip, 13).isEmpty());
    EXPECT_TRUE(CDropDownToolBar::CutImageList(QImage(), 4).isEmpty());
}

TEST(DropDownToolBarTest, TheToolbarStripGivesEveryButtonAnImageWithATransparentGround) {
    const QImage strip = PictureImage(kBitmapToolbar);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(255, 0, 255));
    int buttons = 0;
    // ToolbarLayout uses 0 for separators, so only the ids are counted, and the strip holds one
    // 17-pixel-wide image per button.
    for (int id : ToolbarLayout()) buttons += id != 0;
    EXPECT_EQ(strip.width(), 17 * buttons);

    CDropDownToolBar bar;
    for (int i = 0; i < buttons; ++i) bar.addAction(QString::number(i));
    // The same bitmap serves as the normal, hot and disabled list.
    ASSERT_TRUE(bar.SetImageLists(17, kBitmapToolbar, kBitmapToolbar, kBitmapToolbar));
    ASSERT_EQ(bar.Images().size(), buttons);
    for (int i = 0; i < buttons; ++i) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
            const QImage image = bar.Images()[i].pixmap(QSize(17, 17), mode).toImage();
            ASSERT_EQ(image.size(), QSize(17, strip.height()));
            int transparent = 0, opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Each image pixel is compared with the strip pixel at the same place in that
                    // button's slice.
                    const bool magenta = strip.pixelColor(i * 17 + x, y) == QColor(255, 0, 255);
                    const int alpha = image.pixelColor(x, y).alpha();
                    if (magenta) {
                        EXPECT_EQ(alpha, 0) << i << " " << x << "," << y;
                    }
                    (alpha == 0 ? transparent : opaque)++;
                }
            }
            EXPECT_GT(transparent, 0) << i;
            // More than 20 opaque pixels means the image has content beyond its transparent
            // ground.
            EXPECT_GT(opaque, 20) << i;
        }
    }
    // An id with no bitmap fails and leaves the images already loaded in place.
    EXPECT_FALSE(bar.SetImageLists(17, 99999, 0, 0));
    EXPECT_EQ(bar.Images().size(), buttons);
}

}  // namespace
}  // namespace vireon
