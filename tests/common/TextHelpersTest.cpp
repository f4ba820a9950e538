#include "vireon/common/TextHelpers.h"

#include <gtest/gtest.h>

namespace vireon {

TEST(TextHelpers, FloatTextUsesTwoDecimals) {
    EXPECT_EQ(FloatText(0.61f), "0.61");
    EXPECT_EQ(FloatText(9.99f), "9.99");
    EXPECT_EQ(FloatText(-1.5f), "-1.50");
    EXPECT_EQ(FloatText(123.456f), "123.46");
}

TEST(TextHelpers, IntTextAndTrimLeft) {
    EXPECT_EQ(IntText(-42), "-42");
    EXPECT_EQ(TrimLeft("  \t 72 "), "72 ");
    EXPECT_EQ(TrimLeft("   "), "");
}

}  // namespace vireon
