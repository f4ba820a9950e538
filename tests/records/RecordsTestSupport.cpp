/*
 * These helpers write users and records straight into the test database through CRecordDatabase,
 * so each test can prepare its data before building a pane or dialog. Each helper opens its own
 * connection and gathers storage errors in a CollectingReporter, and any such error fails the
 * test. The free helpers find dialog controls by an object name equal to the numeric control id,
 * then fill them or click them.
 */
#include "tests/records/RecordsTestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "tests/support/SqlFile.h"
#include "vireon/common/Reporter.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {

UserRecord RecordsPaneTest::AddUser(const std::string& id, const std::string& name, const std::string& sex) {
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    UserRecord user;
    user.id = id;
    user.name = name;
    user.sex = sex;
    // Fixed creation values keep the stored rows the same from run to run.
    user.createddate = "01/02/2024";
    user.createdtime = "10:11:12";
    EXPECT_TRUE(db.OpenOrCreate(Database()) && db.InsertUser(user)) << "storing user " << id;
    EXPECT_TRUE(reporter.Empty());
    return user;
}

std::vector<RecordSummary> RecordsPaneTest::AddRecords(int32_t patientno,
                                                       const std::vector<std::string>& filenames) {
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    EXPECT_TRUE(db.OpenOrCreate(Database()));
    std::vector<RecordSummary> stored;
    for (const std::string& filename : filenames) {
        RecordSummary summary;
        summary.patientno = patientno;
        summary.filename = filename;
        // The day digit cycles from 1 to 9 and the minute digit from 0 to 9 by index. The fourth
        // file (index 3), for example, gets day digit 4 and time "08:13".
        summary.date = "2024/03/0" + std::to_string(stored.size() % 9 + 1);
        summary.time = "08:1" + std::to_string(stored.size() % 10);
        summary.hr = "72";
        summary.st = "0.10";
        summary.sdnn = "40";
        summary.type = "No";
        EXPECT_TRUE(db.InsertRecordRaw(summary, RecordBlobSet{})) << filename;
        // The serial number is read back after the insert, so the returned summaries can be passed
        // to AddNewRecords.
        summary.serialno = db.LastSerial("Records");
        stored.push_back(summary);
    }
    EXPECT_TRUE(reporter.Empty());
    return stored;
}

// A failing ASSERT here only leaves Sql, so the calling test still goes on.
void RecordsPaneTest::Sql(const std::string& text) { ASSERT_TRUE(ExecuteSql(Database(), text)); }

void SetText(QWidget& dialog, int controlId, const QString& text) {
    const QString name = QString::number(controlId);
    // Tries a line edit first, then a plain-text edit. Reports a failure if neither has that id.
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) {
        edit->setText(text);
    } else if (auto* note = dialog.findChild<QPlainTextEdit*>(name)) {
        note->setPlainText(text);
    } else {
        ADD_FAILURE() << "no edit " << controlId;
    }
}

QString TextOf(QWidget& dialog, int controlId) {
    const QString name = QString::number(controlId);
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) return edit->text();
    if (auto* note = dialog.findChild<QPlainTextEdit*>(name)) return note->toPlainText();
    ADD_FAILURE() << "no edit " << controlId;
    return {};
}

void Click(QWidget& dialog, int buttonId) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::number(buttonId));
    // If the button is missing, ASSERT_NE returns from Click before it is used.
    ASSERT_NE(button, nullptr) << "no button " << buttonId;
    button->click();
}

}  // namespace vireon::test
