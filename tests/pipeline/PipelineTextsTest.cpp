// The list texts of a new record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vireon/record/PipelineTexts.h"

using namespace vireon;

// Levels 0 and 1310 give 9.99, 655 gives 0.00, and levels the same distance either side of 655
// give texts of opposite sign. Scale codes 3380 and 3380.5 match each other, while 3379 matches
// code 0. Level 2000 shows that levels above 1310 are not limited to 9.99.
TEST(PipelineTexts, StTextIsExactInIntegers) {
    struct Case {
        float stLevel;
        float scaleCode;
        const char* text;
    };
    const Case cases[] = {
        {0, 3380, "9.99"},      {0, 1000, "9.99"},    {1310, 3380, "9.99"}, {1310, 0, "9.99"},
        {655, 3380, "0.00"},    {655, 0, "0.00"},     {700, 0, "0.68"},     {600, 0, "-0.83"},
        {700, 3380, "0.45"},    {600, 3380, "-0.55"}, {695, 0, "0.61"},     {695, 3380, "0.40"},
        {656, 0, "0.01"},       {654, 0, "-0.01"},    {1309, 0, "9.97"},    {1, 0, "-9.97"},
        {2000, 0, "20.51"},     {95, 0, "-8.54"},     {235, 3380, "-4.27"}, {375, 0, "-4.27"},
        {935, 0, "4.27"},       {1075, 3380, "4.27"}, {1215, 0, "8.54"},    {655.9f, 0, "0.00"},
        {700, 3380.5f, "0.45"}, {700, 3379, "0.68"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StText(c.stLevel, c.scaleCode), c.text) << c.stLevel << " " << c.scaleCode;
}

TEST(PipelineTexts, FloatArithmeticWouldTruncateTheWrongWay) {
    // The reason the text is computed in integers: q * 0.61 / 400 * 100 in floating
    // point falls just short of 427 for stLevel 935 (q = 2800) and would truncate to 426.
    const int q = 2800;
    // Reading `scale` through volatile makes the product run-time double arithmetic, so the
    // falling-short result is really computed.
    const volatile double scale = 0.61;
    const double v = q * scale / 400 * 100;
    EXPECT_LT(v, 427.0);
    EXPECT_EQ(static_cast<int>(v), 426);
    EXPECT_EQ(StText(935, 0), "4.27");
}

// HeaderInt truncates toward zero, turns NaN into 0, and clamps to the int32_t range.
TEST(PipelineTexts, HeaderIntTruncatesAndStaysInRange) {
    EXPECT_EQ(HeaderInt(72.9f), 72);
    EXPECT_EQ(HeaderInt(-3.7f), -3);
    EXPECT_EQ(HeaderInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(HeaderInt(1e20f), INT32_MAX);
    EXPECT_EQ(HeaderInt(-1e20f), INT32_MIN);
}

// The filename is a year with 2000 added, then month, day, hour and minute, then the 1-based list
// position in at least two digits, so index 99 gives 100. The HR text is the header rate
// truncated.
TEST(PipelineTexts, NameDateAndTimeComeFromTheHeaderAndListPosition) {
    RawRecordHeader h;
    h.year = 24;
    h.month = 3;
    h.day = 7;
    h.hour = 9;
    h.minute = 5;
    h.heartRate = 72.9f;
    h.sdnn = 41;
    h.stLevel = 700;
    h.scaleCode = 0;
    const RecordTexts t = MakeRecordTexts(h, 0);
    EXPECT_EQ(t.filename, "20240307_0905_01");
    EXPECT_EQ(t.date, "2024/03/07");
    EXPECT_EQ(t.time, "09:05");
    EXPECT_EQ(t.hr, "72");
    EXPECT_EQ(t.st, "0.68");
    EXPECT_EQ(t.sdnn, "41");
    EXPECT_EQ(MakeRecordTexts(h, 1).filename, "20240307_0905_02");
    EXPECT_EQ(MakeRecordTexts(h, 99).filename, "20240307_0905_100");

    h.year = 5;
    h.month = 12;
    h.day = 31;
    h.hour = 23;
    h.minute = 59;
    const RecordTexts u = MakeRecordTexts(h, 10);
    EXPECT_EQ(u.filename, "20051231_2359_11");
    EXPECT_EQ(u.date, "2005/12/31");
    EXPECT_EQ(u.time, "23:59");

    RawRecordHeader wild;
    wild.year = std::numeric_limits<float>::infinity();
    wild.month = std::numeric_limits<float>::quiet_NaN();
    const RecordTexts w = MakeRecordTexts(wild, 0);  // no overflow, no crash
    // An infinite year is clamped to INT32_MAX, and adding 2000 gives 2147485647 without overflow.
    // A NaN month prints as 00.
    EXPECT_EQ(w.date, "2147485647/00/00");
}
