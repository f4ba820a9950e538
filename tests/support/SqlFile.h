#pragma once
// Direct work on a database file through the SQLite library, beside the code under
// test: set-up no command would do (triggers, odd rows, another program's tables)
// and reads that do not go through CRecordDatabase.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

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

// Holds the database's write lock (a transaction begun IMMEDIATE on a connection of
// its own) until Release or the end of the object: a writer elsewhere waits for it
// within its busy timeout. Locked() is false when the lock could not be taken.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& file);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Locked() const { return locked_; }
    void Release();

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> db_;
    bool locked_ = false;
};

}  // namespace vireon::test
