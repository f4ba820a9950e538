// The record list pane: list orders, selection, the user commands, marking and
// deleting records, new records of a download, and the clean-up of working files.
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "tests/records/RecordsTestSupport.h"
#include "tests/support/SqlFile.h"
#include "vireon/records/FileList.h"
#include "vireon/records/FindUserDialog.h"
#include "vireon/records/Information.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserDialog.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Control id that Click presses to finish the user dialog. It adds in the create dialog, and after
// Save it is the closing press in the modify dialog.
constexpr int kAddOrExit = 1;

// A record list with an information pane, remembering what it told the other panes.
struct Pane {
    // The links are set before OnInitialUpdate because the initial update already reports the
    // first user. The selection test expects exactly one userChanged entry right after
    // construction.
    explicit Pane(MessageBoxes& boxes) : list(boxes) {
        CFileList::Links links;
        links.information = &information;
        // The callbacks capture this, so a Pane must stay where it was built. Copying or moving it
        // would leave the list calling into the old object.
        links.showRecord = [this](const RecordSummary& record) { shown.push_back(record); };
        links.saveShownRecord = [this] { ++saves; };
        links.userChanged = [this](const DownloadUser& user) { users.push_back(user); };
        list.SetLinks(std::move(links));
        list.resize(200, 420);
        list.OnInitialUpdate();
    }

    // This is declared before list, so it is constructed first and destroyed last. The pointer in
    // links.information therefore stays valid for the list's whole life.
    CInformation information;
    CFileList list;
    // These record every showRecord, userChanged and saveShownRecord call, in order. Tests read
    // the last entry to see what the list told the other panes.
    std::vector<RecordSummary> shown;
    std::vector<DownloadUser> users;
    int saves = 0;
};

// Keeps list order so that a whole ordering can be compared as one vector.
std::vector<std::string> Ids(const std::vector<UserRecord>& users) {
    std::vector<std::string> ids;
    for (const UserRecord& user : users) ids.push_back(user.id);
    return ids;
}

std::vector<std::string> Filenames(const std::vector<RecordSummary>& records) {
    std::vector<std::string> names;
    for (const RecordSummary& record : records) names.push_back(record.filename);
    return names;
}

// Marks a row the way the check box does.
void Mark(CFileList& list, int row) {
    // Goes through the model's setData with CheckStateRole on column 0, the same route a check box
    // click takes. The assertion fails the test if the model refuses the mark.
    QAbstractItemModel* model = list.RecordView()->model();
    ASSERT_TRUE(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}

// A dialog runner that fills the create dialog and presses Add.
CFileList::DialogRunner CreateUser(const QString& email, const QString& id) {
    // Captures the texts by value because the runner is called later, inside HandleCommand.
    // Returning dialog.result() lets the list see whether Add accepted the dialog.
    return [email, id](QDialog& dialog) {
        SetText(dialog, res::kEditEmail, email);
        SetText(dialog, res::kEditId, id);
        Click(dialog, kAddOrExit);
        return dialog.result();
    };
}

using FileListTest = RecordsPaneTest;

TEST_F(FileListTest, UsersAreListedInDescendingIdOrderAndANewUserGoesOnTop) {
    AddUser("B", "b@example.org");
    AddUser("A", "a@example.org", "Female");
    AddUser("C", "c@example.org");
    {
        Pane pane(boxes_);
        // Users were inserted as B, A, C but are listed C, B, A, so the order comes from sorting
        // and not from insertion.
        EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"C", "B", "A"}));
        EXPECT_EQ(pane.list.SelectedUser(), 0);
        EXPECT_EQ(pane.list.UserView()->FirstSelectedRow(), 0);
        QAbstractItemModel* model = pane.list.UserView()->model();
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "ID");
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Email");
        EXPECT_EQ(model->index(2, 1).data().toString(), "A");
        EXPECT_EQ(model->index(2, 2).data().toString(), "a@example.org");
        // Column 0 is 20 pixels wide and column 1 is 70.
        EXPECT_EQ(pane.list.UserView()->columnWidth(0), 20);
        EXPECT_EQ(pane.list.UserView()->columnWidth(1), 70);

        // A successful create shows no message box. The new user is placed at row 0 and selected
        // there, without re-sorting the list.
        pane.list.SetDialogRunner(CreateUser("0@example.org", "0"));
        ASSERT_TRUE(pane.list.HandleCommand(res::kCmdNewUser));
        EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"0", "C", "B", "A"}));
        EXPECT_EQ(pane.list.SelectedUser(), 0);
        EXPECT_EQ(pane.list.UserView()->FirstSelectedRow(), 0);
        EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
        const UserRecord& added = pane.list.Users()[0];
        EXPECT_GT(added.serialno, 0);
        // The database assigns the serial number. The creation date is 10 characters and the time
        // is 8, the same lengths as "01/02/2024" and "10:11:12" used by AddUser.
        EXPECT_EQ(added.createddate.size(), 10u) << added.createddate;
        EXPECT_EQ(added.createdtime.size(), 8u) << added.createdtime;
        // userChanged carries the email as the user's name.
        EXPECT_EQ(pane.users.back().name, "0@example.org");
        EXPECT_EQ(pane.users.back().serialno, added.serialno);
    }
    // The first pane's block has ended, so this pane loads afresh and sorts descending. "0" goes
    // last because the byte '0' sorts below 'A'.
    Pane reloaded(boxes_);
    EXPECT_EQ(Ids(reloaded.list.Users()), (std::vector<std::string>{"C", "B", "A", "0"}));
}

// A missing at sign only triggers a three-line warning that contains the Chinese phrase. The user
// is still stored, as the single Patients row shows.
TEST_F(FileListTest, AnEmailWithoutAtSignIsStoredAfterTheChineseWarning) {
    Pane pane(boxes_);
    EXPECT_TRUE(pane.list.Users().empty());
    pane.list.SetDialogRunner(CreateUser("no-address", "9"));
    pane.list.HandleCommand(res::kCmdNewUser);
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    const auto& box = boxes_.Boxes()[0];
    EXPECT_EQ(box.caption, "Attention");
    EXPECT_EQ(box.icon, ReportIcon::Warning);
    EXPECT_EQ(box.text.count('\n'), 2) << "three lines";
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("電子郵件地址"))) << box.text.toStdString();
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"9"}));
    EXPECT_EQ(CountRows(Database(), "Patients"), 1);
}

TEST_F(FileListTest, AUserTheDatabaseRefusedIsNotListed) {
    AddUser("1", "one@example.org");
    // This trigger aborts every insert into Patients. Creating a user then fails inside the
    // database, after the dialog has already accepted.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON Patients BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Pane pane(boxes_);
    pane.list.SetDialogRunner(CreateUser("two@example.org", "2"));
    pane.list.HandleCommand(res::kCmdNewUser);
    // The refused user is never added to the list, and the selection stays on the existing row 0.
    // A single error box carries the database message.
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"1"}));
    EXPECT_EQ(pane.list.SelectedUser(), 0);
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[0].caption, "SQLite Error - Insert");
    EXPECT_TRUE(boxes_.Boxes()[0].text.contains("refused"));
}

TEST_F(FileListTest, ModifyStoresSavedChangesAndAFailedUpdateShowsWhatIsStored) {
    const UserRecord ann = AddUser("5", "ann@example.org");
    Pane pane(boxes_);
    // Each call builds a runner that presses Modify, edits the email, saves and closes. The same
    // sequence can then be replayed with another address.
    auto modify = [](const QString& email) {
        return [email](QDialog& dialog) {
            Click(dialog, 3);  // Modify
            SetText(dialog, res::kEditEmail, email);
            Click(dialog, 4);  // Save
            Click(dialog, kAddOrExit);
            return dialog.result();
        };
    };
    pane.list.SetDialogRunner(modify("anna@example.org"));
    pane.list.HandleCommand(res::kCmdModifyUser);
    // A stored update is shown in both the cached user and the model's email column, and it is
    // also announced through userChanged.
    EXPECT_EQ(pane.list.Users()[0].name, "anna@example.org");
    EXPECT_EQ(pane.list.UserView()->model()->index(0, 2).data().toString(), "anna@example.org");
    EXPECT_EQ(pane.users.back().name, "anna@example.org");
    EXPECT_EQ(pane.users.back().serialno, ann.serialno);

    // This trigger makes every update fail. The list must then keep showing the stored "anna"
    // address, not the one typed into the dialog.
    Sql("CREATE TRIGGER refuse BEFORE UPDATE ON Patients BEGIN SELECT RAISE(ABORT, 'read only'); END");
    pane.list.SetDialogRunner(modify("other@example.org"));
    pane.list.HandleCommand(res::kCmdModifyUser);
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[0].caption, "SQLite Error - update");
    EXPECT_EQ(pane.list.Users()[0].name, "anna@example.org");
    EXPECT_EQ(pane.list.UserView()->model()->index(0, 2).data().toString(), "anna@example.org");
}

TEST_F(FileListTest, DeletingAUserAsksFirstAndThenEmptiesTheRecordList) {
    const UserRecord one = AddUser("1", "one@example.org");
    const UserRecord two = AddUser("2", "two@example.org");
    AddRecords(two.serialno, {"r1", "r2"});
    Pane pane(boxes_);
    ASSERT_EQ(pane.list.Records().size(), 2u);

    // Answering No leaves both users in place, but the question still counts as one box.
    boxes_.Answer(false);
    pane.list.HandleCommand(res::kCmdDeleteUser);
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"2", "1"}));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Do you want to delete the selected user ?");

    // The selected user "2" is removed together with its records. User "1" moves up to row 0 and
    // is reported, and serial -1 tells the record pane that nothing is shown.
    boxes_.Answer(true);
    pane.list.HandleCommand(res::kCmdDeleteUser);
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"1"}));
    EXPECT_EQ(CountRows(Database(), "Records"), 0);
    EXPECT_EQ(pane.list.SelectedUser(), 0) << "the next user is selected";
    EXPECT_TRUE(pane.list.Records().empty());
    EXPECT_EQ(pane.users.back().serialno, one.serialno);
    EXPECT_EQ(pane.shown.back().serialno, -1);

    // Deleting the last user leaves no selection (-1). userChanged then reports an empty name with
    // serial -1.
    boxes_.Answer(true);
    pane.list.HandleCommand(res::kCmdDeleteUser);
    EXPECT_TRUE(pane.list.Users().empty());
    EXPECT_EQ(pane.list.SelectedUser(), -1);
    EXPECT_EQ(pane.users.back().name, "");
    EXPECT_EQ(pane.users.back().serialno, -1);

    // With nothing selected no question is asked, so the box count stays at the three from before.
    pane.list.HandleCommand(res::kCmdDeleteUser);  // nothing selected: no question
    EXPECT_EQ(boxes_.Boxes().size(), 3u) << BoxTexts();
    EXPECT_EQ(CountRows(Database(), "Patients"), 0);
}

TEST_F(FileListTest, SelectingAUserLoadsItsRecordsNewestFirstAndTellsTheConnectionPane) {
    const UserRecord one = AddUser("1", "one@example.org");
    const UserRecord two = AddUser("2", "two@example.org");
    AddRecords(one.serialno, {"one-a", "one-b"});
    AddRecords(two.serialno, {"two-a"});
    Pane pane(boxes_);
    // Building the pane reports the top user "2" once and loads its records. No record is
    // selected, so -1 is shown.
    ASSERT_EQ(pane.users.size(), 1u);
    EXPECT_EQ(pane.users[0].name, "two@example.org");
    EXPECT_EQ(pane.users[0].serialno, two.serialno);
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"two-a"}));
    EXPECT_EQ(pane.list.SelectedRecord(), -1);
    EXPECT_EQ(pane.shown.back().serialno, -1);

    // Changing the current user row is enough to load that user's records. "one-b" was stored
    // after "one-a" and comes first, so the newest record is on top.
    pane.list.UserView()->setCurrentIndex(pane.list.UserView()->model()->index(1, 0));
    EXPECT_EQ(pane.list.SelectedUser(), 1);
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"one-b", "one-a"}));
    ASSERT_EQ(pane.users.size(), 2u);
    EXPECT_EQ(pane.users[1].name, "one@example.org");
    EXPECT_EQ(pane.users[1].serialno, one.serialno);

    // Making a record current shows it through showRecord and also in the information pane.
    pane.list.RecordView()->setCurrentIndex(pane.list.RecordView()->model()->index(1, 1));
    EXPECT_EQ(pane.list.SelectedRecord(), 1);
    EXPECT_EQ(pane.shown.back().filename, "one-a");
    EXPECT_EQ(pane.information.Record().filename, "one-a");
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(FileListTest, DeletingMarkedRecordsKeepsTheOthersInOrder) {
    const UserRecord user = AddUser("1", "one@example.org");
    AddRecords(user.serialno, {"r1", "r2", "r3", "r4", "r5"});
    struct Case {
        const char* what;
        bool answer;
        const char* sql;  // a trigger that makes the delete fail, or its removal
        std::vector<std::string> listed;
        int64_t stored;
        // Rows run r5 to r1, newest first. r2 sits at row 3 and is shown.
        int selected;  // the shown row r2 is marked: once deleted, the next row r1 is shown
    };
    const Case cases[] = {
        {"No", false, "", {"r5", "r4", "r3", "r2", "r1"}, 5, 3},
        {"delete refused",
         true,
         "CREATE TRIGGER keep BEFORE DELETE ON Records BEGIN SELECT RAISE(ABORT, 'kept'); END",
         {"r5", "r4", "r3", "r2", "r1"},
         5,
         3},
        {"Yes", true, "DROP TRIGGER keep", {"r5", "r3", "r1"}, 3, 2},
    };
    // Each case builds a new pane, but the database carries over between cases. The trigger
    // created by the refused case is dropped by the Yes case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case runs no SQL.
        if (*c.sql != '\0') Sql(c.sql);
        // Clearing the boxes makes Boxes()[0] the delete question of this case.
        boxes_.Clear();
        Pane pane(boxes_);
        ASSERT_EQ(pane.list.Records().size(), 5u);
        pane.list.RecordView()->setCurrentIndex(pane.list.RecordView()->model()->index(3, 1));
        ASSERT_EQ(pane.shown.back().filename, "r2");
        // Rows 1 and 3 are r4 and r2.
        Mark(pane.list, 1);
        Mark(pane.list, 3);
        boxes_.Answer(c.answer);
        pane.list.HandleCommand(res::kCmdDeleteRecords);
        ASSERT_GE(boxes_.Boxes().size(), 1u);
        EXPECT_EQ(boxes_.Boxes()[0].text, "Do you want to delete the all selected records ? ");
        EXPECT_EQ(Filenames(pane.list.MarkedRecords()), (std::vector<std::string>{"r4", "r2"}));
        // The save happens even when the answer is No or the delete is refused.
        EXPECT_EQ(pane.saves, 1) << "the shown record is saved first";
        EXPECT_EQ(Filenames(pane.list.Records()), c.listed);
        EXPECT_EQ(CountRows(Database(), "Records"), c.stored);
        // After Yes the list is r5, r3, r1, so r1, the row after the deleted r2, is at row 2 and
        // becomes the shown record. In the other cases r2 stays at row 3.
        EXPECT_EQ(pane.list.SelectedRecord(), c.selected);
        EXPECT_EQ(pane.shown.back().filename, pane.list.Records()[static_cast<size_t>(c.selected)].filename);
        EXPECT_EQ(pane.information.Record().filename, pane.shown.back().filename);
    }
}

TEST_F(FileListTest, CommandsNeedingMarkedRecordsSayWhenNoneIsMarked) {
    AddRecords(AddUser("1", "one@example.org").serialno, {"r1", "r2"});
    Pane pane(boxes_);
    // With nothing marked, each of these commands shows one plain warning and no question.
    for (int command : {res::kCmdDeleteRecords, res::kCmdPrint, res::kCmdPrintPreview}) {
        boxes_.Clear();
        pane.list.HandleCommand(command);
        ASSERT_EQ(boxes_.Boxes().size(), 1u) << command << BoxTexts();
        EXPECT_EQ(boxes_.Boxes()[0].caption, "Attention");
        EXPECT_EQ(boxes_.Boxes()[0].text, "Can not find any selected files, please select files.");
        EXPECT_EQ(boxes_.Boxes()[0].icon, ReportIcon::Warning);
        EXPECT_FALSE(boxes_.Boxes()[0].question);
    }
    // The saves count stays at zero, so the missing marks are found before the shown record is
    // saved.
    EXPECT_EQ(pane.saves, 0);
}

TEST_F(FileListTest, TheListHandlesItsCommandsAndNoOthers) {
    AddRecords(AddUser("1", "one@example.org").serialno, {"r1"});
    Pane pane(boxes_);
    std::vector<int> received;
    // Collects every id that commandReceived emits, so the test can check that report commands
    // reach the list's listeners.
    QObject::connect(&pane.list, &CFileList::commandReceived, [&](int id) { received.push_back(id); });
    for (int id : {res::kCmdNewUser, res::kCmdModifyUser, res::kCmdDeleteUser, res::kCmdFindUser,
                   res::kCmdDeleteRecords, res::kCmdUpload, res::kCmdExportDatabase, res::kCmdImportDatabase,
                   res::kCmdCollect, res::kCmdExportHrv, res::kCmdExportExcel, res::kCmdExportIntervals,
                   res::kCmdPrint, res::kCmdPrintPreview, res::kCmdEmail, res::kCmdSavePictures,
                   res::kCmdSaveToPicture, res::kCmdExportReportPdf}) {
        // Handles is static and answers for command ids without any list instance.
        EXPECT_TRUE(CFileList::Handles(id)) << id;
    }
    // The report commands need marked records; with none they say so and are received.
    for (int id : {res::kCmdPrint, res::kCmdPrintPreview, res::kCmdEmail, res::kCmdSavePictures,
                   res::kCmdSaveToPicture, res::kCmdExportReportPdf}) {
        boxes_.Clear();
        EXPECT_TRUE(pane.list.HandleCommand(id)) << id;
        EXPECT_EQ(received.back(), id);
        ASSERT_EQ(boxes_.Boxes().size(), 1u) << id << BoxTexts();
        EXPECT_EQ(boxes_.Boxes()[0].text, "Can not find any selected files, please select files.");
    }
    // Ids outside the list's set, including 0, are declined by both Handles and HandleCommand.
    for (int id : {res::kCmdSettings, res::kCmdAbout, res::kCmdExit, res::kCmdExportEcgData, 0}) {
        EXPECT_FALSE(CFileList::Handles(id)) << id;
        EXPECT_FALSE(pane.list.HandleCommand(id)) << id;
    }
}

TEST_F(FileListTest, NewRecordsOfADownloadGoOnTopWithTheFirstRowShown) {
    const UserRecord one = AddUser("1", "one@example.org");
    const UserRecord two = AddUser("2", "two@example.org");
    AddRecords(two.serialno, {"old"});
    Pane pane(boxes_);
    // The batch is stored first and then passed in, so its records carry real serial numbers.
    const std::vector<RecordSummary> batch = AddRecords(two.serialno, {"new-1", "new-2"});
    pane.list.AddNewRecords(batch);
    // New records go above the old ones, newest first. Row 0 is selected and shown.
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"new-2", "new-1", "old"}));
    EXPECT_EQ(pane.list.SelectedRecord(), 0);
    EXPECT_EQ(pane.list.RecordView()->FirstSelectedRow(), 0);
    EXPECT_EQ(pane.shown.back().filename, "new-2");
    EXPECT_EQ(pane.information.Record().filename, "new-2");

    // A batch for a user that is no longer selected brings that user back.
    const std::vector<RecordSummary> other = AddRecords(one.serialno, {"one-1"});
    // User "1" is at row 1 under "2". A batch for it selects that row, reloads only its records
    // and announces the user change.
    pane.list.AddNewRecords(other);
    EXPECT_EQ(pane.list.SelectedUser(), 1);
    EXPECT_EQ(pane.list.UserView()->FirstSelectedRow(), 1);
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"one-1"}));
    EXPECT_EQ(pane.shown.back().filename, "one-1");
    EXPECT_EQ(pane.users.back().serialno, one.serialno);
}

TEST_F(FileListTest, ClickingTheCheckBoxTogglesAndSelectsClickingTheLabelOnlySelects) {
    AddRecords(AddUser("1", "one@example.org").serialno, {"r1", "r2", "r3"});
    Pane pane(boxes_);
    // The view must be shown so that visualRect returns laid-out positions that the mouse clicks
    // can hit.
    pane.list.show();
    TypeAheadListView* view = pane.list.RecordView();
    QAbstractItemModel* model = view->model();
    // Rows are r3, r2, r1. A click on the check box cell of row 1 marks r2 and also selects and
    // shows it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0)).center());
    EXPECT_EQ(pane.list.Records()[1].marked, 1);
    EXPECT_EQ(pane.list.SelectedRecord(), 1);
    EXPECT_EQ(pane.shown.back().filename, "r2");

    // A click on the label cell of row 2 shows r1 but leaves its mark at 0.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(2, 1)).center());
    EXPECT_EQ(pane.list.Records()[2].marked, 0);
    EXPECT_EQ(pane.list.SelectedRecord(), 2);
    EXPECT_EQ(pane.shown.back().filename, "r1");

    // A second check box click on row 1 clears the mark, and the row stays selected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0)).center());
    EXPECT_EQ(pane.list.Records()[1].marked, 0);
    EXPECT_EQ(pane.list.SelectedRecord(), 1);
}

TEST_F(FileListTest, TypingSelectsByNameAndLoadsThatUsersRecords) {
    AddUser("1", "zed@example.org");
    const UserRecord anna = AddUser("2", "Anna@example.org");
    AddUser("3", "bob@example.org");
    AddRecords(anna.serialno, {"20240301_0810_01", "20240302_0900_02"});
    Pane pane(boxes_);
    // Users are listed 3, 2, 1, so Anna is at row 1. A lower-case "a" finds the capitalised name.
    pane.list.UserView()->keyboardSearch("a");
    EXPECT_EQ(pane.list.SelectedUser(), 1);
    EXPECT_EQ(pane.users.back().serialno, anna.serialno);
    ASSERT_EQ(pane.list.Records().size(), 2u);
    // The record with the "20240302" prefix is newer and sits at row 0. The "20240301" prefix
    // matches row 1.
    pane.list.RecordView()->keyboardSearch("20240301");
    EXPECT_EQ(pane.list.SelectedRecord(), 1);
    EXPECT_EQ(pane.shown.back().filename, "20240301_0810_01");
}

TEST_F(FileListTest, FindingAUserSelectsItsRow) {
    AddUser("1", "one@example.org");
    const UserRecord two = AddUser("2", "two@example.org");
    const UserRecord three = AddUser("3", "three@example.org");
    AddRecords(two.serialno, {"two-a"});
    Pane pane(boxes_);
    // The runner searches for "two", makes the first result current and presses Select (button 1).
    pane.list.SetDialogRunner([](QDialog& dialog) {
        SetText(dialog, res::kFindString, "two");
        Click(dialog, res::kFindButton);
        auto& find = dynamic_cast<FindUserDialog&>(dialog);
        find.ResultList()->setCurrentIndex(find.ResultList()->model()->index(0, 0));
        Click(dialog, 1);
        return dialog.result();
    });
    pane.list.HandleCommand(res::kCmdFindUser);
    // Users are listed 3, 2, 1, so the found user "2" is selected at row 1 and its records are
    // loaded.
    EXPECT_EQ(pane.list.SelectedUser(), 1);
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"two-a"}));
    EXPECT_EQ(pane.users.back().serialno, two.serialno);
    (void)three;
}

TEST_F(FileListTest, TextThatIsNotUtf8ShowsWithReplacementCharacters) {
    // The byte after "M" is not valid UTF-8.
    AddUser("1", "M\xfcller@example.org");
    Pane pane(boxes_);
    const QString shown = pane.list.UserView()->model()->index(0, 2).data().toString();
    // The invalid byte is shown as the replacement character, and the rest of the text is kept.
    EXPECT_EQ(shown, QString::fromUtf8("M\xef\xbf\xbdller@example.org"));
    // Type-ahead and painting still work on the replaced text.
    pane.list.UserView()->keyboardSearch("m");
    EXPECT_EQ(pane.list.SelectedUser(), 0);
    EXPECT_FALSE(pane.list.grab().isNull());
}

TEST_F(FileListTest, LeftoverWorkingFilesAreRemovedWhenThePaneEnds) {
    AddUser("1", "one@example.org");
    const std::vector<std::string> working = {"5.ecg", "5.rri", "5.trd", "5.psd", "ECG File 1.ecg.part"};
    const std::vector<std::string> kept = {"database.db", "notes.txt", "ecg", "settings.json"};
    {
        // Files are created after the pane is built, so they can only vanish when the pane ends.
        Pane pane(boxes_);
        for (const auto& name : working) std::ofstream(Home() / name) << "x";
        for (const auto& name : kept) {
            // These are created only when absent, so any file already there keeps its contents.
            if (!fs::exists(Home() / name)) std::ofstream(Home() / name) << "x";
        }
        // A directory whose name ends in .ecg, and the file inside it, are left alone.
        fs::create_directory(Home() / "work.ecg");
        std::ofstream(Home() / "work.ecg" / "1.ecg") << "x";
    }
    for (const auto& name : working) EXPECT_FALSE(fs::exists(Home() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(Home() / name)) << name;
    EXPECT_TRUE(fs::exists(Home() / "work.ecg" / "1.ecg"));
}

TEST_F(FileListTest, TheUserListKeeps200PixelsWhileThereIsRoomAndSharesTheRestOtherwise) {
    Pane pane(boxes_);
    struct Case {
        int height;
        int users;
        int records;
    };
    // The title label takes 20 pixels. At 600 the users get 200 and the records 600-20-200=380,
    // and at 420 they get 200 each. At 300 the remaining 280 is split 140/140, and at 21 the one
    // pixel left goes to the users.
    for (const Case& c : {Case{600, 200, 380}, Case{420, 200, 200}, Case{300, 140, 140}, Case{21, 1, 0}}) {
        pane.list.resize(180, c.height);
        pane.list.show();
        EXPECT_EQ(pane.list.findChild<QLabel*>("1002")->geometry(), QRect(0, 0, 180, 20));
        EXPECT_EQ(pane.list.UserView()->geometry(), QRect(0, 20, 180, c.users)) << c.height;
        EXPECT_EQ(pane.list.RecordView()->geometry(), QRect(0, 20 + c.users, 180, c.records)) << c.height;
    }
}

}  // namespace
}  // namespace vireon::test
