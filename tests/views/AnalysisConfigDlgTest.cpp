// The analysis settings dialog: it shows the stored settings row, refuses values
// out of range and band edges out of order, and saves only settings that pass.
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>

#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/common/Reporter.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/views/AnalysisConfigDlg.h"

namespace vireon::test {
namespace {

using namespace res;

// Control ids of the OK and Cancel buttons, as passed to Click.
constexpr int kOk = 1;
constexpr int kCancel = 2;
// Prompt texts compared word for word with the warning box the dialog shows for a value out of
// range.
constexpr const char* kNumberPrompt = "Please enter a number between 0 and 0.5.";
constexpr const char* kArOrderPrompt = "Please enter an integer between 1 and 99.";
constexpr const char* kLamdaPrompt = "Please enter an integer between 1 and 500.";

// Fixture giving each test a temporary data home for the database, plus an AnsweringMessageBoxes
// that records every box the dialog raises.
class AnalysisConfigDlgTest : public ::testing::Test {
protected:
    std::filesystem::path Database() const { return home_.Path() / "database.db"; }

    // The settings row as stored (the default database is made when missing).
    AnalysisConfig Stored() {
        // Each call opens its own database connection, so it reads the row as written rather than
        // the dialog's copy. A missing row or any report fails the test.
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        std::optional<AnalysisConfig> stored;
        EXPECT_TRUE(db.OpenOrCreate(Database()) && db.LoadStoredConfig(stored));
        EXPECT_TRUE(reporter.Empty());
        EXPECT_TRUE(stored.has_value());
        // The default value only lets the test go on after a failure has already been recorded.
        return stored.value_or(AnalysisConfig{});
    }
    // Writes the row through the same database class the dialog uses. A failed open or save, or
    // any report, fails the test.
    void Store(const AnalysisConfig& config) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(Database()) && db.SaveConfig(config));
        ASSERT_TRUE(reporter.Empty());
    }

    // Controls are looked up by resource id. A wrong id or control type gives null, and the
    // failure names the id.
    static QLineEdit* Edit(CAnalysisConfigDlg& dialog, int id) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.Control(id));
        EXPECT_NE(edit, nullptr) << id;
        return edit;
    }
    static QRadioButton* Radio(CAnalysisConfigDlg& dialog, int id) {
        auto* radio = qobject_cast<QRadioButton*>(dialog.Control(id));
        EXPECT_NE(radio, nullptr) << id;
        return radio;
    }
    // click() emits the button's signals as a user click would, so the radio and OK/Cancel
    // handlers have run by the time Click returns.
    static void Click(CAnalysisConfigDlg& dialog, int id) {
        auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // All recorded box texts, streamed after a failed expectation to show what the dialog said.
    std::string BoxTexts() const { return boxes_.Texts().toStdString(); }

    // Data home named vireon-views; Database() places database.db under it.
    TempDataHome home_{"vireon-views"};
    AnsweringMessageBoxes boxes_;
};

// The nine saved values are equal (RS is no setting of the row).
void ExpectSameSettings(const AnalysisConfig& a, const AnalysisConfig& b) {
    EXPECT_EQ(a.VLF1, b.VLF1);
    EXPECT_EQ(a.VLF2, b.VLF2);
    EXPECT_EQ(a.LF1, b.LF1);
    EXPECT_EQ(a.LF2, b.LF2);
    EXPECT_EQ(a.HF1, b.HF1);
    EXPECT_EQ(a.HF2, b.HF2);
    EXPECT_EQ(a.Method, b.Method);
    EXPECT_EQ(a.Lamda, b.Lamda);
    EXPECT_EQ(a.AROrder, b.AROrder);
}

TEST_F(AnalysisConfigDlgTest, OpensWithTheStoredSettingsRow) {
    AnalysisConfig stored = DefaultAnalysisConfig();
    stored.VLF1 = 0.005f;
    stored.VLF2 = 0.05f;
    stored.LF1 = 0.05f;
    stored.LF2 = 0.16f;
    stored.HF1 = 0.17f;
    stored.HF2 = 0.45f;
    // Method 2 is smoothness priors, which the dialog shows by checking that radio and enabling
    // the lambda edit.
    stored.Method = 2;
    stored.Lamda = 300;
    stored.AROrder = 20;
    Store(stored);

    CAnalysisConfigDlg dialog(boxes_);
    // The dialog's object name is its resource id in decimal.
    EXPECT_EQ(dialog.objectName(), QString::number(kDialogAnalysisConfig));
    EXPECT_EQ(dialog.windowTitle(), "Anlaysis Configuration Setting");
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // The settings picture, drawn for the dialog.
    const QImage picture = QImage(QString::fromLatin1(kResourcePathPattern).arg(kIconAnalysisConfig));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(dialog.windowIcon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              picture.convertToFormat(QImage::Format_ARGB32));
    ASSERT_NE(dialog.findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), "HRV Analysis Configuration ");
    // Band edges are shown in their shortest form, for example 0.005 and 0.45.
    const std::pair<int, const char*> shown[] = {
        {kEditVlfLower, "0.005"}, {kEditVlfUpper, "0.05"}, {kEditLfLower, "0.05"}, {kEditLfUpper, "0.16"},
        {kEditHfLower, "0.17"},   {kEditHfUpper, "0.45"},  {kEditLamda, "300"},    {kEditArOrder, "20"},
    };
    for (const auto& [id, text] : shown) EXPECT_EQ(Edit(dialog, id)->text(), text) << id;
    EXPECT_TRUE(Radio(dialog, kRadioSmoothPriors)->isChecked());
    EXPECT_FALSE(Radio(dialog, kRadioFirstOrder)->isChecked());
    EXPECT_TRUE(Edit(dialog, kEditLamda)->isEnabled());
    // Before any OK, Config() already equals the stored row.
    ExpectSameSettings(dialog.Config(), stored);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(AnalysisConfigDlgTest, AMissingRowKeepsTheStartValuesWhichOkRefuses) {
    // Called only to create the default database, so its row can then be deleted.
    Stored();  // makes the database
    ASSERT_TRUE(ExecuteSql(Database(), "DELETE FROM Configs;"));
    CAnalysisConfigDlg dialog(boxes_);
    dialog.show();
    // With no row, the dialog keeps its start values: every band edge 0, AR order 16, lambda 200,
    // and the first-order method with lambda disabled.
    for (int id : {kEditVlfLower, kEditVlfUpper, kEditLfLower, kEditLfUpper, kEditHfLower, kEditHfUpper})
        EXPECT_EQ(Edit(dialog, id)->text(), "0") << id;
    EXPECT_EQ(Edit(dialog, kEditArOrder)->text(), "16");
    EXPECT_EQ(Edit(dialog, kEditLamda)->text(), "200");
    EXPECT_TRUE(Radio(dialog, kRadioFirstOrder)->isChecked());
    EXPECT_FALSE(Edit(dialog, kEditLamda)->isEnabled());

    // A VLF upper edge of 0 breaks the second band rule.
    Click(dialog, kOk);
    // OK refuses without any box: the dialog stays open, focus moves to the VLF upper edit, and no
    // row is written.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), Edit(dialog, kEditVlfUpper));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    EXPECT_EQ(CountRows(Database(), "Configs"), 0);
}

TEST_F(AnalysisConfigDlgTest, OkChecksRangesThenBandOrderAndSavesOnlySettingsThatPass) {
    // One entry per OK attempt: the method radio clicked first, the texts typed, and what is
    // expected afterwards.
    struct Case {
        const char* what;
        int method;  // the radio chosen first
        std::vector<std::pair<int, QString>> typed;
        const char* prompt;  // the range prompt shown, or empty
        int focus;           // the edit focused with its text selected when refused; 0 when saved
        const char* shown;   // the focused edit's text afterwards
        std::function<void(AnalysisConfig&)> saved;  // what reaches the row when accepted
    };
    // Traced against the default row. HF upper 0.6 is outside 0..0.5, so the prompt appears and
    // the edit becomes 0.5. LF lower 0.03 sits below the VLF upper edge, so it is refused without
    // a box and the edit goes back to 0.04. VLF lower 0.045 above the upper edge goes back to
    // 0.0033. HF lower 0.1 goes back to 0.15. An HF lower equal to the LF upper, both 0.2, passes,
    // so equal adjacent edges are allowed.
    const Case cases[] = {
        {"HF upper 0.6 is prompted and becomes 0.5",
         kRadioFirstOrder,
         {{kEditHfUpper, "0.6"}},
         kNumberPrompt,
         kEditHfUpper,
         "0.5",
         nullptr},
        {"HF upper 0.5 is saved",
         kRadioFirstOrder,
         {{kEditHfUpper, "0.5"}},
         "",
         0,
         "",
         [](AnalysisConfig& c) { c.HF2 = 0.5f; }},
        {"LF lower below VLF upper gets its value back",
         kRadioFirstOrder,
         {{kEditLfLower, "0.03"}},
         "",
         kEditLfLower,
         "0.04",
         nullptr},
        {"HF lower below LF upper gets its value back",
         kRadioFirstOrder,
         {{kEditHfLower, "0.1"}},
         "",
         kEditHfLower,
         "0.15",
         nullptr},
        {"HF lower equal to LF upper is saved",
         kRadioFirstOrder,
         {{kEditLfUpper, "0.2"}, {kEditHfLower, "0.2"}},
         "",
         0,
         "",
         [](AnalysisConfig& c) { c.LF2 = c.HF1 = 0.2f; }},
        {"VLF lower above VLF upper gets its value back",
         kRadioFirstOrder,
         {{kEditVlfLower, "0.045"}},
         "",
         kEditVlfLower,
         "0.0033",
         nullptr},
        {"band edge not a number",
         kRadioFirstOrder,
         {{kEditVlfLower, "abc"}},
         kNumberPrompt,
         kEditVlfLower,
         "abc",
         nullptr},
        {"lambda 0", kRadioSmoothPriors, {{kEditLamda, "0"}}, kLamdaPrompt, kEditLamda, "0", nullptr},
        {"lambda 501", kRadioSmoothPriors, {{kEditLamda, "501"}}, kLamdaPrompt, kEditLamda, "501", nullptr},
        {"lambda 1.5", kRadioSmoothPriors, {{kEditLamda, "1.5"}}, kLamdaPrompt, kEditLamda, "1.5", nullptr},
        {"lambda 500 is saved",
         kRadioSmoothPriors,
         {{kEditLamda, "500"}},
         "",
         0,
         "",
         [](AnalysisConfig& c) { c.Lamda = 500; }},
        {"AR order 0", kRadioFirstOrder, {{kEditArOrder, "0"}}, kArOrderPrompt, kEditArOrder, "0", nullptr},
        {"AR order 100",
         kRadioFirstOrder,
         {{kEditArOrder, "100"}},
         kArOrderPrompt,
         kEditArOrder,
         "100",
         nullptr},
        {"AR order 1 and lambda 1 are saved",
         kRadioSmoothPriors,
         {{kEditArOrder, " 1"}, {kEditLamda, "1"}},
         "",
         0,
         "",
         [](AnalysisConfig& c) { c.AROrder = c.Lamda = 1; }},
        {"the first value out of range is the one prompted",
         kRadioSmoothPriors,
         {{kEditArOrder, "0"}, {kEditLamda, "0"}},
         kArOrderPrompt,
         kEditArOrder,
         "0",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.Clear();
        // Every case starts from the default row, a fresh dialog and an empty box list, so an
        // accepted case cannot carry over into the next.
        Store(DefaultAnalysisConfig());
        CAnalysisConfigDlg dialog(boxes_);
        dialog.show();
        // The radio is clicked before typing, because lambda is enabled only under smoothness
        // priors.
        Click(dialog, c.method);
        for (const auto& [id, text] : c.typed) Edit(dialog, id)->setText(text);
        Click(dialog, kOk);

        // The text abc and lambda 1.5 get a prompt but keep the typed text, unlike HF upper 0.6,
        // which is replaced. An AR order of " 1" with a leading space is accepted. With both AR
        // order and lambda out of range, only the AR order prompt appears.
        if (c.prompt[0] != '\0') {
            ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
            EXPECT_EQ(boxes_.Boxes()[0].caption, kCaptionProgram);
            EXPECT_EQ(boxes_.Boxes()[0].text, c.prompt);
            EXPECT_EQ(boxes_.Boxes()[0].icon, ReportIcon::Warning);
        } else {
            EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
        }
        AnalysisConfig expected = DefaultAnalysisConfig();
        if (c.saved) {
            // Smoothness priors stores method 2, so cases chosen with it expect that on top of
            // their own change.
            if (c.method == kRadioSmoothPriors) expected.Method = 2;
            c.saved(expected);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
        } else {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.isVisible());
            QLineEdit* focused = Edit(dialog, c.focus);
            EXPECT_EQ(dialog.focusWidget(), focused);
            EXPECT_EQ(focused->text(), c.shown);
            // A refused edit is left focused with its whole text selected.
            EXPECT_EQ(focused->selectedText(), focused->text());
        }
        // Checked in every case, so refused attempts must leave the default row untouched.
        ExpectSameSettings(Stored(), expected);
    }
}

TEST_F(AnalysisConfigDlgTest, TheRadiosSetTheMethodAndOnlySmoothPriorsEnablesLambda) {
    struct Case {
        int radio;
        int method;
        bool lamdaEnabled;
    };
    // Radio to method code: first order 0, second order 1, smoothness priors 2. The sequence ends
    // on second order, so OK stores 1.
    const Case cases[] = {
        {kRadioSmoothPriors, 2, true},
        {kRadioSecondOrder, 1, false},
        {kRadioFirstOrder, 0, false},
        {kRadioSecondOrder, 1, false},
    };
    CAnalysisConfigDlg dialog(boxes_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        Click(dialog, c.radio);
        EXPECT_EQ(dialog.Config().Method, c.method);
        EXPECT_EQ(Edit(dialog, kEditLamda)->isEnabled(), c.lamdaEnabled);
        // Exactly one radio is checked at a time.
        for (int radio : {kRadioFirstOrder, kRadioSecondOrder, kRadioSmoothPriors})
            EXPECT_EQ(Radio(dialog, radio)->isChecked(), radio == c.radio) << radio;
    }
    Click(dialog, kOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored().Method, 1);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(AnalysisConfigDlgTest, LambdaIsNotReadWhileAPolynomialIsChosen) {
    Store(DefaultAnalysisConfig());
    CAnalysisConfigDlg dialog(boxes_);
    dialog.show();
    // Typed while smoothness priors was chosen, then another method was picked.
    Click(dialog, kRadioSmoothPriors);
    // 900 is outside lambda's 1..500 range, yet OK passes once second order is picked, and the
    // lambda edit shows 200 afterwards.
    Edit(dialog, kEditLamda)->setText("900");
    Click(dialog, kRadioSecondOrder);
    Click(dialog, kOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Edit(dialog, kEditLamda)->text(), "200");
    AnalysisConfig expected = DefaultAnalysisConfig();
    expected.Method = 1;
    ExpectSameSettings(Stored(), expected);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(AnalysisConfigDlgTest, CancelSavesNothing) {
    Store(DefaultAnalysisConfig());
    CAnalysisConfigDlg dialog(boxes_);
    dialog.show();
    Edit(dialog, kEditHfUpper)->setText("0.45");
    Edit(dialog, kEditArOrder)->setText("30");
    Click(dialog, kRadioSmoothPriors);
    // Cancel discards the typed values and the method change. The row stays at the defaults and no
    // box appears.
    Click(dialog, kCancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    ExpectSameSettings(Stored(), DefaultAnalysisConfig());
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(AnalysisConfigDlgTest, AFailedSaveShowsTheDatabaseMessageAndKeepsTheDialogOpen) {
    Store(DefaultAnalysisConfig());
    // A trigger that aborts every update of Configs makes the save fail with a known message.
    ASSERT_TRUE(ExecuteSql(Database(),
                           "CREATE TRIGGER keep BEFORE UPDATE ON Configs "
                           "BEGIN SELECT RAISE(ABORT, 'the settings are locked'); END;"));
    CAnalysisConfigDlg dialog(boxes_);
    dialog.show();
    Edit(dialog, kEditArOrder)->setText("24");
    Click(dialog, kOk);
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    // The failure is reported under the update caption with the database's message text. The
    // dialog stays open and keeps the typed 24.
    EXPECT_EQ(boxes_.Boxes()[0].caption, kCaptionUpdate);
    EXPECT_TRUE(boxes_.Boxes()[0].text.contains("the settings are locked")) << BoxTexts();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog, kEditArOrder)->text(), "24");

    // After the trigger is dropped, pressing OK again on the same dialog saves 24.
    ASSERT_TRUE(ExecuteSql(Database(), "DROP TRIGGER keep;"));
    boxes_.Clear();
    Click(dialog, kOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored().AROrder, 24);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

}  // namespace
}  // namespace vireon::test
