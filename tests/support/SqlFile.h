#pragma once
// Direct work on a database file through the SQLite library, beside the code under
// test: set-up no command would do (triggers, odd rows, another program's tables)
// and reads that do not go through CRecordDatabase.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vireon::test {

// Runs SQL text (one or more statements) on the file, making the file when it is
// missing; fails with SQLite's message.
::testing::AssertionResult ExecuteSql(const std::filesystem::path& file, const std::string& text);

// The number of rows of `table`; throws std::runtime_error when it cannot be read.
int64_t CountRows(const std::filesystem::path& file, const std::string& table);

// One column of one row of Records, as stored.
struct RawColumn {
    bool isNull = true;
    std::vector<unsigned char> bytes;
};
// Throws std::runtime_error when the row or the column cannot be read.
RawColumn ReadColumn(const std::filesystem::path& file, const std::string& column, int32_t serialno);

}  // namespace vireon::test
