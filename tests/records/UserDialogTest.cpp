// The user dialog: validation, the modify mode's buttons and the built-in user.
#include <filesystem>

#include <gtest/gtest.h>
#include <QRadioButton>

#include "tests/records/RecordsTestSupport.h"
#include "vireon/records/UserDialog.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon::test {
namespace {

constexpr int kAddOrExit = 1;
constexpr int kCancel = 2;
constexpr int kModify = 3;
constexpr int kSave = 4;

using UserDialogTest = RecordsPaneTest;

TEST_F(UserDialogTest, CreateModeValidatesTrimsAndRefusesATakenId) {
    AddUser("77", "taken@example.org");
    struct Case {
        const char* what;
        QString email;
        QString id;
        bool passes;
        int focus;  // control that gets the focus on failure
        QString shownEmail;
        QString shownId;
        QString box;
    };
    const Case cases[] = {
        {"empty Email", "", "12", false, res::kEditEmail, "", "12", ""},
        {"empty ID", "a@b.org", "", false, res::kEditId, "a@b.org", "", ""},
        {"leading spaces", "  a@b.org", "  12", true, 0, "a@b.org", "12", ""},
        {"ID taken", "b@c.org", "77", false, res::kEditId, "b@c.org", "77",
         "The ID:77 has been registered, please enter another ID."},
        {"ID taken after spaces", "b@c.org", "  77", false, res::kEditId, "b@c.org", "  77",
         "The ID:77 has been registered, please enter another ID."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.Clear();
        UserDialog dialog(UserDialog::Mode::Create, boxes_);
        SetText(dialog, res::kEditEmail, c.email);
        SetText(dialog, res::kEditId, c.id);
        Click(dialog, kAddOrExit);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.passes);
        EXPECT_EQ(TextOf(dialog, res::kEditEmail), c.shownEmail);
        EXPECT_EQ(TextOf(dialog, res::kEditId), c.shownId);
        if (c.passes) {
            EXPECT_EQ(dialog.Fields().email, c.shownEmail);
            EXPECT_EQ(dialog.Fields().id, c.shownId);
            EXPECT_EQ(dialog.Fields().sex, "Male");
        } else {
            EXPECT_EQ(dialog.focusWidget(), dialog.Control(c.focus));
        }
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
        } else {
            ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
            EXPECT_EQ(boxes_.Boxes()[0].caption, "Attention");
            EXPECT_EQ(boxes_.Boxes()[0].text, c.box);
            EXPECT_EQ(boxes_.Boxes()[0].icon, ReportIcon::Warning);
        }
    }
}

TEST_F(UserDialogTest, TheModesOpenWithTheirOwnButtonsAndInputs) {
    UserDialog create(UserDialog::Mode::Create, boxes_);
    EXPECT_EQ(create.windowTitle(), "Create new user");
    EXPECT_TRUE(create.Control(kModify)->isHidden());
    EXPECT_TRUE(create.Control(kSave)->isHidden());
    EXPECT_FALSE(create.Control(kCancel)->isHidden());
    EXPECT_TRUE(static_cast<QRadioButton*>(create.Control(res::kRadioMale))->isChecked());
    EXPECT_TRUE(create.Control(res::kEditEmail)->isEnabled());

    UserFields fields{"ann@example.org", "5", "1970", "Female", "60", "170", "a note"};
    UserDialog modify(UserDialog::Mode::Modify, boxes_, fields);
    EXPECT_EQ(modify.windowTitle(), "Modify User Information");
    EXPECT_TRUE(modify.Control(kCancel)->isHidden());
    EXPECT_EQ(static_cast<QAbstractButton*>(modify.Control(kAddOrExit))->text(), "Exit");
    EXPECT_FALSE(modify.Control(kSave)->isEnabled());
    EXPECT_TRUE(modify.Control(kModify)->isEnabled());
    EXPECT_TRUE(static_cast<QRadioButton*>(modify.Control(res::kRadioFemale))->isChecked());
    EXPECT_EQ(TextOf(modify, res::kEditNote), "a note");
    for (int id : {res::kEditEmail, res::kEditId, res::kEditDob, res::kEditWeight, res::kEditHeight,
                   res::kEditNote, res::kRadioMale, res::kRadioFemale}) {
        EXPECT_FALSE(modify.Control(id)->isEnabled()) << id;
    }
    Click(modify, kModify);
    for (int id : {res::kEditEmail, res::kEditId, res::kEditDob, res::kEditWeight, res::kEditHeight,
                   res::kEditNote, res::kRadioMale, res::kRadioFemale}) {
        EXPECT_TRUE(modify.Control(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(modify.Control(kModify)->isEnabled());
    EXPECT_TRUE(modify.Control(kSave)->isEnabled());
}

TEST_F(UserDialogTest, ModifyKeepingTheIdQueriesNoDatabase) {
    std::filesystem::remove(Database());
    UserDialog dialog(UserDialog::Mode::Modify, boxes_,
                      UserFields{"ann@example.org", "5", "", "Male", "", "", ""});
    Click(dialog, kModify);
    SetText(dialog, res::kEditWeight, "61");
    SetText(dialog, res::kEditId, " 5");
    Click(dialog, kSave);
    EXPECT_TRUE(dialog.Saved());
    EXPECT_FALSE(std::filesystem::exists(Database())) << "the database was opened";
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    EXPECT_EQ(dialog.Fields().weight, "61");
    EXPECT_EQ(dialog.Fields().id, "5");
    EXPECT_FALSE(dialog.Control(res::kEditWeight)->isEnabled());
    EXPECT_TRUE(dialog.Control(kModify)->isEnabled());
    EXPECT_FALSE(dialog.Control(kSave)->isEnabled());
    Click(dialog, kAddOrExit);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(UserDialogTest, ModifyWithAnotherUsersIdPutsTheOldIdBack) {
    AddUser("5", "ann@example.org");
    AddUser("6", "bob@example.org");
    UserDialog dialog(UserDialog::Mode::Modify, boxes_,
                      UserFields{"ann@example.org", "5", "", "Male", "", "", ""});
    Click(dialog, kModify);
    SetText(dialog, res::kEditId, "6");
    Click(dialog, kSave);
    EXPECT_FALSE(dialog.Saved());
    EXPECT_EQ(TextOf(dialog, res::kEditId), "5");
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(res::kEditId));
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[0].text, "The ID:6 has been registered, please enter another ID.");
    EXPECT_EQ(dialog.Fields().id, "5");
}

TEST_F(UserDialogTest, ExitWithoutSaveLeavesSavedClearAndTheTextsAsOpened) {
    const UserFields opened{"ann@example.org", "5", "1970", "Male", "60", "170", ""};
    UserDialog dialog(UserDialog::Mode::Modify, boxes_, opened);
    Click(dialog, kModify);
    SetText(dialog, res::kEditEmail, "changed@example.org");
    Click(dialog, kAddOrExit);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Saved());
    EXPECT_EQ(dialog.Fields().email, opened.email);
}

TEST_F(UserDialogTest, AFailedSaveAfterAGoodOneKeepsTheSavedTexts) {
    UserDialog dialog(UserDialog::Mode::Modify, boxes_,
                      UserFields{"ann@example.org", "5", "", "Male", "", "", ""});
    Click(dialog, kModify);
    SetText(dialog, res::kEditNote, "first\nsecond line");
    Click(dialog, kSave);
    ASSERT_TRUE(dialog.Saved());
    Click(dialog, kModify);
    SetText(dialog, res::kEditEmail, "");
    Click(dialog, kSave);
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(res::kEditEmail));
    dialog.reject();  // closing the window counts as Exit
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Saved());
    EXPECT_EQ(dialog.Fields().email, "ann@example.org");
    EXPECT_EQ(dialog.Fields().note, "first\nsecond line");
}

TEST_F(UserDialogTest, TheBuiltInUserKeepsItsIdentityDisabledAfterModify) {
    UserDialog dialog(UserDialog::Mode::Modify, boxes_, UserFields{"TRAQ", "0", "", "Male", "", "", ""});
    Click(dialog, kModify);
    for (int id : {res::kEditEmail, res::kEditId, res::kEditDob, res::kEditWeight, res::kEditHeight,
                   res::kRadioMale, res::kRadioFemale}) {
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(dialog.Control(res::kEditNote)->isEnabled());
    SetText(dialog, res::kEditNote, "shared recorder");
    Click(dialog, kSave);
    EXPECT_TRUE(dialog.Saved());
    EXPECT_EQ(dialog.Fields().email, "TRAQ");
    EXPECT_EQ(dialog.Fields().note, "shared recorder");
    Click(dialog, kModify);
    EXPECT_FALSE(dialog.Control(res::kEditId)->isEnabled());
}

TEST_F(UserDialogTest, CancelClosesTheCreateDialogWithoutStoring) {
    UserDialog dialog(UserDialog::Mode::Create, boxes_);
    SetText(dialog, res::kEditEmail, "a@b.org");
    SetText(dialog, res::kEditId, "1");
    Click(dialog, kCancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(Database()));
}

}  // namespace
}  // namespace vireon::test
