// Type-ahead: case-insensitive prefixes from a start row, wrapping once.
#include <gtest/gtest.h>
#include <QStringList>

#include "vireon/records/TypeAhead.h"

namespace vireon {
namespace {

TEST(TypeAheadTest, FindsTheFirstPrefixFromTheStartRowWrappingOnce) {
    const QStringList names = {"alpha", "Beta", "bravo", "charlie", "ALPINE"};
    const auto nameOf = [&](int row) { return names[row]; };
    struct Case {
        const char* typed;
        int start;
        int row;
    };
    const Case cases[] = {
        {"b", 0, 1},    {"b", 2, 2},   {"b", 3, 1},    // wraps to row 1
        {"BR", 0, 2},   {"alp", 1, 4}, {"alp", 5, 0},  // beyond the end starts at 0
        {"alpi", 0, 4}, {"x", 0, -1},  {"charlies", 0, -1}, {"alpha", -3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindRowByPrefix(names.size(), nameOf, c.typed, c.start), c.row)
            << c.typed << " from " << c.start;
    }
    EXPECT_EQ(FindRowByPrefix(0, nameOf, "a", 0), -1);
}

}  // namespace
}  // namespace vireon
