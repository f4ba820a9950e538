#pragma once
// Shared fixture of the analysis view tests: the sample recordings (real MIT-BIH
// segments) go through the pipeline once per test program into a database; each
// test gets its own copy as the default database of a data directory of its own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "tests/support/TempFolder.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon::test {

class StoredRecordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Serial numbers of the stored sample records, in the order of the files.
    static const std::vector<int32_t>& Serials();
    // The user who owns them.
    static const UserRecord& Owner();
    // The test's default database.
    std::filesystem::path Database() const { return home_.Path() / "database.db"; }
    std::string BoxTexts() const { return boxes_.Texts().toStdString(); }

    TempDataHome home_{"vireon-views"};
    AnsweringMessageBoxes boxes_;
};

}  // namespace vireon::test
