// The find dialog: matching, the order of the results, Select and type-ahead.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QItemSelectionModel>

#include "tests/records/RecordsTestSupport.h"
#include "vireon/records/FindUserDialog.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon::test {
namespace {

// Id of the Select button. It is disabled until a search returns results.
constexpr int kSelect = 1;

using FindUserDialogTest = RecordsPaneTest;

std::vector<std::string> Ids(const std::vector<UserRecord>& users) {
    std::vector<std::string> ids;
    for (const UserRecord& user : users) ids.push_back(user.id);
    return ids;
}

// Searching the id field for "3" matches 13, 3 and 30. They are listed by descending id string, so
// "30" and "3" come before "13".
TEST_F(FindUserDialogTest, SearchingAnIdListsTheMatchingUsersInDescendingIdOrder) {
    for (const char* id : {"13", "5", "3", "21", "30"})
        AddUser(id, std::string("user") + id + "@example.org");
    FindUserDialog dialog(boxes_);
    EXPECT_FALSE(dialog.Control(kSelect)->isEnabled());
    static_cast<QComboBox*>(dialog.Control(res::kFindField))->setCurrentIndex(FindUserDialog::kFieldId);
    SetText(dialog, res::kFindString, "3");
    Click(dialog, res::kFindButton);
    EXPECT_EQ(Ids(dialog.Results()), (std::vector<std::string>{"30", "3", "13"}));
    EXPECT_EQ(dialog.ResultList()->model()->rowCount(), 3);
    // Column 2 holds the id and column 1 holds the email.
    EXPECT_EQ(dialog.ResultList()->model()->index(0, 2).data().toString(), "30");
    EXPECT_EQ(dialog.ResultList()->model()->index(0, 1).data().toString(), "user30@example.org");
    EXPECT_TRUE(dialog.Control(kSelect)->isEnabled());
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();

    // A search with no matches clears the results and disables Select again, without showing any
    // message.
    SetText(dialog, res::kFindString, "nobody");
    Click(dialog, res::kFindButton);
    EXPECT_TRUE(dialog.Results().empty());
    EXPECT_FALSE(dialog.Control(kSelect)->isEnabled());
    EXPECT_TRUE(boxes_.Boxes().empty()) << "an empty result shows no message";
}

// An empty search does not query at all. It only returns the focus to the search text.
TEST_F(FindUserDialogTest, AnEmptySearchTextOnlyMovesTheFocus) {
    AddUser("1", "ann@example.org");
    FindUserDialog dialog(boxes_);
    Click(dialog, res::kFindButton);
    EXPECT_TRUE(dialog.Results().empty());
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(res::kFindString));
}

TEST_F(FindUserDialogTest, NamesMatchCaseSensitivelyAsSubstrings) {
    // MatchingUsers works on an in-memory vector, so this test needs no database.
    std::vector<UserRecord> users;
    for (const char* name : {"Anna@example.org", "joanna@example.org",
                             "\xe9\x99\xb3\xe5\xa4\xa7\xe6\x96\x87@example.org", "ANNA@example.org"}) {
        UserRecord user;
        user.serialno = static_cast<int32_t>(users.size()) + 1;
        user.id = std::to_string(user.serialno);
        user.name = name;
        users.push_back(user);
    }
    struct Case {
        std::string text;
        int field;
        std::vector<std::string> ids;
    };
    // "anna" matches only "joanna", and "4" in the name field matches nothing. MatchingUsers keeps
    // input order (1, 2, 3, 4), so the descending order comes from the dialog.
    const Case cases[] = {
        {"anna", FindUserDialog::kFieldName, {"2"}},
        {"Anna", FindUserDialog::kFieldName, {"1"}},
        {"\xe5\xa4\xa7", FindUserDialog::kFieldName, {"3"}},
        {"example", FindUserDialog::kFieldName, {"1", "2", "3", "4"}},
        {"4", FindUserDialog::kFieldId, {"4"}},
        {"4", FindUserDialog::kFieldName, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(MatchingUsers(users, c.field, c.text)), c.ids) << c.text;
    }
}

TEST_F(FindUserDialogTest, TheLowestSelectedRowIsChosen) {
    for (const char* id : {"1", "2", "3"}) AddUser(id, std::string("u") + id + "@example.org");
    FindUserDialog dialog(boxes_);
    SetText(dialog, res::kFindString, "example");
    Click(dialog, res::kFindButton);
    ASSERT_EQ(Ids(dialog.Results()), (std::vector<std::string>{"3", "2", "1"}));
    // Pressing Select with no row selected leaves the dialog open.
    Click(dialog, kSelect);
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "Select without a selected row closes nothing";
    QItemSelectionModel* selection = dialog.ResultList()->selectionModel();
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Rows 2 and 0 hold users "1" and "3". Row 2 was selected first and is lower in the list, and
    // its user is the one chosen.
    selection->select(dialog.ResultList()->model()->index(2, 0), flags);
    selection->select(dialog.ResultList()->model()->index(0, 0), flags);
    Click(dialog, kSelect);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.Chosen());
    EXPECT_EQ(dialog.Chosen()->id, "1");
}

TEST_F(FindUserDialogTest, TypingInTheResultsSelectsTheFirstNameFromTheCurrentRow) {
    AddUser("1", "bob@example.org");
    AddUser("2", "anna@example.org");
    AddUser("3", "Ben@example.org");
    FindUserDialog dialog(boxes_);
    SetText(dialog, res::kFindString, "@");
    Click(dialog, res::kFindButton);
    ASSERT_EQ(Ids(dialog.Results()), (std::vector<std::string>{"3", "2", "1"}));
    // Results are Ben, anna, bob. Typing "b" stops at "Ben" on row 0, which shows that the match
    // ignores case.
    dialog.ResultList()->keyboardSearch("b");
    EXPECT_EQ(dialog.ResultList()->currentIndex().row(), 0);
    EXPECT_EQ(dialog.ResultList()->FirstSelectedRow(), 0);
}

}  // namespace
}  // namespace vireon::test
