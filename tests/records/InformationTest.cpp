// The information pane: the date and time of the shown record, or only the labels.
#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>

#include "vireon/records/Information.h"

namespace vireon {
namespace {

// Whether any pixel of the area is darker than mid grey.
bool HasInk(const QImage& image, const QRect& area) {
    // Both edges of the rectangle are included, and qGray below 128 counts as ink.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) return true;
        }
    }
    return false;
}

TEST(InformationTest, ShowsDateAndTimeOrOnlyTheLabelsWithoutARecord) {
    CInformation pane;
    pane.resize(200, 70);
    pane.show();
    // The title label is found by its object name.
    const auto* title = pane.findChild<QLabel*>("1004");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "File Information");
    EXPECT_EQ(title->geometry(), QRect(0, 0, 200, 20));

    RecordSummary record;
    record.serialno = 7;
    record.date = "2024/03/01";
    record.time = "08:10";
    record.hr = "72";
    record.sdnn = "40";
    pane.SetRecord(record);
    QImage shown = pane.grab().toImage();
    // With a record, the date and time values are drawn to the right of their labels, and the
    // strip below stays white.
    EXPECT_TRUE(HasInk(shown, QRect(20, 27, 40, 12))) << "Date";
    EXPECT_TRUE(HasInk(shown, QRect(90, 27, 100, 12))) << "the date";
    EXPECT_TRUE(HasInk(shown, QRect(90, 45, 100, 12))) << "the time";
    EXPECT_FALSE(HasInk(shown, QRect(0, 62, 200, 8))) << "white below";

    // Serial -1 clears the date, time, hr and sdnn values.
    RecordSummary none = record;
    none.serialno = -1;
    pane.SetRecord(none);
    EXPECT_EQ(pane.Record().date, "");
    EXPECT_EQ(pane.Record().time, "");
    EXPECT_EQ(pane.Record().hr, "");
    EXPECT_EQ(pane.Record().sdnn, "");
    EXPECT_EQ(pane.Record().filename, record.filename);
    QImage empty = pane.grab().toImage();
    // Without a record only the labels and their colons are drawn, and the value area stays blank.
    EXPECT_TRUE(HasInk(empty, QRect(20, 27, 40, 12))) << "Date";
    EXPECT_TRUE(HasInk(empty, QRect(20, 45, 40, 12))) << "Time";
    EXPECT_TRUE(HasInk(empty, QRect(70, 27, 10, 30))) << "colons";
    EXPECT_FALSE(HasInk(empty, QRect(90, 22, 110, 48))) << "nothing after the colons";
}

}  // namespace
}  // namespace vireon
