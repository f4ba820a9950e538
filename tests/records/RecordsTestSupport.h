#pragma once
// Shared pieces of the records pane tests: a data directory of its own with users
// and records seeded through the storage API, and the message boxes the panes show.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>

#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "tests/support/TempFolder.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"

class QDialog;
class QWidget;

namespace vireon::test {

class RecordsPaneTest : public ::testing::Test {
protected:
    // database.db of the test's data directory.
    std::filesystem::path Database() const { return home_.Path() / "database.db"; }
    const std::filesystem::path& Home() const { return home_.Path(); }

    // Stores a user; returns it with its serial number.
    UserRecord AddUser(const std::string& id, const std::string& name, const std::string& sex = "Male");
    // Stores one record per file name for the user, in order; returns their
    // summaries (with serial numbers) in that order.
    std::vector<RecordSummary> AddRecords(int32_t patientno, const std::vector<std::string>& filenames);
    // Runs SQL on the database (triggers that make statements fail).
    void Sql(const std::string& text);

    // Texts of the boxes shown so far (for failure messages).
    std::string BoxTexts() const { return boxes_.Texts().toStdString(); }

    TempDataHome home_;
    AnsweringMessageBoxes boxes_;
};

// Types `text` into a line edit or note edit found by its resource number.
void SetText(QWidget& dialog, int controlId, const QString& text);
QString TextOf(QWidget& dialog, int controlId);
// Clicks the button with this resource number.
void Click(QWidget& dialog, int buttonId);

}  // namespace vireon::test
