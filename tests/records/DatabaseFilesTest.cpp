// The database-file commands of the record list, run on real database files: the
// whole-database export behind its save dialog, the import dialog, the collection
// dialog (which stays open when the new user cannot be stored), and the upload of
// the selected user's file to an FTP server on loopback.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "tests/records/RecordsTestSupport.h"
#include "tests/support/FtpTestServer.h"
#include "tests/support/SqlFile.h"
#include "vireon/records/CollectDlg.h"
#include "vireon/records/FileList.h"
#include "vireon/records/ImportDlg.h"
#include "vireon/records/Information.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/records/UserDialog.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

constexpr int kOk = 1;
constexpr int kCancel = 2;

// Pumps events until `ready` or about twenty seconds have passed.
template <typename Ready>
bool PumpUntil(Ready ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ready();
}

// A record list with an information pane, counting the requests to save the shown record.
struct Pane {
    explicit Pane(MessageBoxes& boxes) : list(boxes) {
        CFileList::Links links;
        links.information = &information;
        links.showRecord = [](const RecordSummary&) {};
        links.saveShownRecord = [this] { ++saves; };
        list.SetLinks(std::move(links));
        list.resize(200, 420);
        list.show();
        list.OnInitialUpdate();
    }

    CInformation information;
    CFileList list;
    int saves = 0;
};

// Answers the file dialogs with `file` and hands every other dialog, shown, to `drive`.
CFileList::DialogRunner Answering(QString file, std::function<int(QDialog&)> drive = {}) {
    return [file, drive](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (file.isEmpty()) return int(QDialog::Rejected);
            files->selectFile(file);
            return int(QDialog::Accepted);
        }
        if (!drive) return int(QDialog::Rejected);
        dialog.show();
        return drive(dialog);
    };
}

// Fills the create-user dialog and presses Add.
int CreateUser(QDialog& dialog, const QString& email, const QString& id) {
    SetText(dialog, res::kEditEmail, email);
    SetText(dialog, res::kEditId, id);
    Click(dialog, kOk);
    return dialog.result();
}

// Marks a row of a list with check boxes the way its check box does.
void Mark(TypeAheadListView* list, int row) {
    QAbstractItemModel* model = list->model();
    ASSERT_TRUE(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}

void SelectRow(TypeAheadListView* list, int row) {
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString LabelText(QWidget& dialog, int id) {
    auto* label = dialog.findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(id);
}

bool Enabled(QWidget& dialog, int id) {
    auto* button = dialog.findChild<QPushButton*>(QString::number(id));
    return button != nullptr && button->isEnabled();
}

std::vector<std::string> Filenames(const std::vector<RecordSummary>& records) {
    std::vector<std::string> names;
    for (const RecordSummary& record : records) names.push_back(record.filename);
    return names;
}

std::vector<std::string> Ids(const std::vector<UserRecord>& users) {
    std::vector<std::string> ids;
    for (const UserRecord& user : users) ids.push_back(user.id);
    return ids;
}

class DatabaseFilesTest : public RecordsPaneTest {
protected:
    // A second database file with users and records, as another installation made it.
    void MakeSourceDatabase(const fs::path& file,
                            const std::vector<std::pair<std::string, std::vector<std::string>>>& users) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        for (const auto& [id, records] : users) {
            UserRecord user;
            user.id = id;
            user.name = id + "@source.org";
            user.sex = "Female";
            ASSERT_TRUE(db.InsertUser(user));
            for (const std::string& filename : records) {
                RecordSummary summary;
                summary.patientno = user.serialno;
                summary.filename = filename;
                ASSERT_TRUE(db.InsertRecordRaw(summary, RecordBlobSet{}));
            }
        }
        EXPECT_TRUE(reporter.Empty());
    }

    // Files of the data directory that end in ".db", other than the database itself.
    std::vector<std::string> LeftoverDatabaseFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(Home()))
            if (entry.path().extension() == ".db" && entry.path().filename() != "database.db")
                found.push_back(entry.path().filename().string());
        return found;
    }

    // The upload's settings: the servers and the account, and the password file.
    void ConfigureUpload(const std::vector<std::string>& servers, const std::string& password, mode_t mode) {
        std::string list;
        for (const std::string& server : servers) list += (list.empty() ? "\"" : ", \"") + server + "\"";
        std::ofstream(Home() / "settings.json")
            << R"({"upload": {"servers": [)" << list << R"(], "user": "support"}})";
        std::ofstream(Home() / "upload-password") << password << "\n";
        ::chmod((Home() / "upload-password").c_str(), mode);
    }

    TempFolder work_;
};

TEST_F(DatabaseFilesTest, ExportAllCopiesTheDatabaseToTheChosenFile) {
    const UserRecord user = AddUser("1", "one@example.org");
    AddRecords(user.serialno, {"r1", "r2", "r3"});
    Pane pane(boxes_);
    const fs::path target = work_ / "copy.db";
    QString proposed;
    QString title;
    pane.list.SetDialogRunner([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return int(QDialog::Rejected);
        title = files->windowTitle();
        proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
        files->selectFile(QString::fromStdString(target.string()));
        return int(QDialog::Accepted);
    });
    pane.list.HandleCommand(res::kCmdExportDatabase);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.Boxes().empty(); })) << "no message";
    EXPECT_EQ(title, "Save As");
    EXPECT_TRUE(proposed.startsWith("HRV-")) << proposed.toStdString();
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Export");
    EXPECT_EQ(boxes_.Boxes()[0].text, "Export Vireon database completely.");
    EXPECT_EQ(CountRows(target, "Records"), 3);
    EXPECT_EQ(CountRows(target, "Patients"), 1);
    EXPECT_EQ(pane.saves, 1) << "the shown record is saved before the copy";

    // Cancel in the save dialog does nothing.
    boxes_.Clear();
    pane.list.SetDialogRunner(Answering(QString()));
    pane.list.HandleCommand(res::kCmdExportDatabase);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(DatabaseFilesTest, ImportListsNewAndRegisteredUsersAndCopiesTheirRecords) {
    const UserRecord registered = AddUser("1", "one@example.org");
    AddRecords(registered.serialno, {"own"});
    const fs::path source = work_ / "other.db";
    MakeSourceDatabase(source, {{"1", {"s1", "s2"}}, {"2", {"s3"}}});
    Pane pane(boxes_);

    std::vector<QString> comments;
    QString path;
    QString title;
    pane.list.SetDialogRunner(Answering(QString::fromStdString(source.string()), [&](QDialog& dialog) {
        auto& import = dynamic_cast<ImportDlg&>(dialog);
        title = import.windowTitle();
        EXPECT_FALSE(Enabled(import, kOk)) << "nothing chosen yet";
        Click(import, res::kImportBrowse);
        path = TextOf(import, res::kImportPath);
        QAbstractItemModel* model = import.UserList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            comments.push_back(model->index(row, 1).data().toString() + " " +
                               model->index(row, 4).data().toString());
        EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Comments");
        Click(import, kOk);
        EXPECT_TRUE(PumpUntil([&] { return !import.isVisible(); }));
        return import.result();
    }));
    pane.list.HandleCommand(res::kCmdImportDatabase);

    EXPECT_EQ(title, "Import Database");
    EXPECT_EQ(path.toStdString(), source.string());
    EXPECT_EQ(comments, (std::vector<QString>{"2 New User", "1 Registered User"}));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(pane.list.SelectedUser(), 0);
    EXPECT_EQ(Filenames(pane.list.Records()), (std::vector<std::string>{"s3"}));
    EXPECT_EQ(CountRows(Database(), "Records"), 4);
    EXPECT_EQ(CountRows(Database(), "Patients"), 2);
}

TEST_F(DatabaseFilesTest, AFileThatIsNotADatabaseIsReportedAndNothingIsImported) {
    AddUser("1", "one@example.org");
    const fs::path source = work_ / "notes.db";
    std::ofstream(source) << "these are not the users you are looking for\n";
    Pane pane(boxes_);
    bool okEnabled = true;
    pane.list.SetDialogRunner(Answering(QString::fromStdString(source.string()), [&](QDialog& dialog) {
        auto& import = dynamic_cast<ImportDlg&>(dialog);
        Click(import, res::kImportBrowse);
        okEnabled = Enabled(import, kOk);
        EXPECT_TRUE(TextOf(import, res::kImportPath).isEmpty());
        EXPECT_EQ(import.UserList()->model()->rowCount(), 0);
        Click(import, kCancel);
        return import.result();
    }));
    pane.list.HandleCommand(res::kCmdImportDatabase);
    EXPECT_FALSE(okEnabled);
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_TRUE(boxes_.Texts().contains(QString::fromStdString(source.string()))) << BoxTexts();
    EXPECT_EQ(CountRows(Database(), "Patients"), 1);
}

TEST_F(DatabaseFilesTest, CollectedRecordsAreStoredUnderTheNewUserNamedAfterTheirOwners) {
    const UserRecord a = AddUser("2", "a@example.org");
    AddRecords(a.serialno, {"a1", "a2"});
    const UserRecord b = AddUser("1", "b@example.org");
    AddRecords(b.serialno, {"b1"});
    Pane pane(boxes_);

    std::vector<QString> labels;
    pane.list.SetDialogRunner(Answering(QString(), [&](QDialog& dialog) {
        if (auto* user = qobject_cast<UserDialog*>(&dialog)) return CreateUser(*user, "new@example.org", "9");
        auto& collect = dynamic_cast<CollectDlg&>(dialog);
        EXPECT_EQ(collect.windowTitle(), "Collect ECG Records");
        EXPECT_EQ(collect.SelectedUser(), 0);
        EXPECT_EQ(Filenames(collect.Recordings()), (std::vector<std::string>{"a2", "a1"}));
        EXPECT_FALSE(Enabled(collect, kOk)) << "an empty collection cannot be stored";
        Mark(collect.RecordingList(), 1);
        Click(collect, res::kCollectAdd);
        SelectRow(collect.UserList(), 1);
        EXPECT_EQ(Filenames(collect.Recordings()), (std::vector<std::string>{"b1"}));
        Click(collect, res::kCollectSelectAll);
        Click(collect, res::kCollectAdd);
        Click(collect, res::kCollectAdd);  // the same recording twice
        Mark(collect.CollectionList(), 2);
        Click(collect, res::kCollectDelete);
        for (int id : {res::kCollectUsersLabel, res::kCollectRecordsLabel, res::kCollectListLabel})
            labels.push_back(LabelText(collect, id));
        EXPECT_EQ(Filenames(collect.Collection()),
                  (std::vector<std::string>{"a@example.org__a1", "b@example.org__b1"}));
        EXPECT_TRUE(Enabled(collect, kOk));
        Click(collect, kOk);
        EXPECT_TRUE(PumpUntil([&] { return !collect.isVisible(); }));
        return collect.result();
    }));
    pane.list.HandleCommand(res::kCmdCollect);

    EXPECT_EQ(labels,
              (std::vector<QString>{"User List : 2", "ECG Record List : 1", "Collect Record List : 2"}));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    ASSERT_EQ(pane.list.Users().size(), 3u);
    EXPECT_EQ(pane.list.Users()[0].id, "9");
    EXPECT_EQ(pane.list.SelectedUser(), 0);
    std::vector<std::string> stored = Filenames(pane.list.Records());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"a@example.org__a1", "b@example.org__b1"}));
    EXPECT_EQ(CountRows(Database(), "Records"), 5) << "the originals stay";
}

TEST_F(DatabaseFilesTest, TheCollectionStaysOpenWhenTheNewUserCannotBeStored) {
    const UserRecord a = AddUser("2", "a@example.org");
    AddRecords(a.serialno, {"a1"});
    Sql("CREATE TRIGGER no_new_users BEFORE INSERT ON Patients BEGIN SELECT RAISE(FAIL, 'disk full'); END;");
    Pane pane(boxes_);
    bool openAfterOk = false;
    size_t collected = 0;
    pane.list.SetDialogRunner(Answering(QString(), [&](QDialog& dialog) {
        if (auto* user = qobject_cast<UserDialog*>(&dialog)) return CreateUser(*user, "new@example.org", "9");
        auto& collect = dynamic_cast<CollectDlg&>(dialog);
        Mark(collect.RecordingList(), 0);
        Click(collect, res::kCollectAdd);
        Click(collect, kOk);
        PumpUntil([&] { return boxes_.Boxes().size() >= 2 && Enabled(collect, kOk); });
        openAfterOk = collect.isVisible();
        collected = collect.Collection().size();
        Click(collect, kCancel);
        return collect.result();
    }));
    pane.list.HandleCommand(res::kCmdCollect);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(collected, 1u) << "the collection is kept for another try";
    ASSERT_EQ(boxes_.Boxes().size(), 2u) << BoxTexts();
    EXPECT_TRUE(boxes_.Boxes()[0].text.contains("disk full")) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[1].text,
              QStringLiteral("The new user could not be stored in %1; nothing was collected.")
                  .arg(QString::fromStdString(Database().string())));
    EXPECT_EQ(Ids(pane.list.Users()), (std::vector<std::string>{"2"}));
    EXPECT_EQ(CountRows(Database(), "Records"), 1);
}

TEST_F(DatabaseFilesTest, UploadSendsTheSelectedUsersFileAndDeletesIt) {
    const UserRecord other = AddUser("2", "other@example.org");
    AddRecords(other.serialno, {"o1"});
    const UserRecord user = AddUser("1", "user@example.org");
    AddRecords(user.serialno, {"u1", "u2"});
    fs::create_directories(work_ / "refusing");
    fs::create_directories(work_ / "inbox");
    FtpTestServer refusing("support", "not this one", work_ / "refusing");
    FtpTestServer accepting("support", "pw", work_ / "inbox");
    ASSERT_TRUE(refusing.Running() && accepting.Running());
    ConfigureUpload({refusing.Url(), accepting.Url()}, "pw", 0600);
    Pane pane(boxes_);
    SelectRow(pane.list.UserView(), 1);
    ASSERT_EQ(pane.list.Users()[1].id, "1");
    ASSERT_EQ(pane.list.Records().size(), 2u);

    boxes_.Answer(true);
    pane.list.HandleCommand(res::kCmdUpload);
    ASSERT_TRUE(PumpUntil([&] { return boxes_.Boxes().size() >= 2; })) << BoxTexts();
    EXPECT_TRUE(boxes_.Boxes()[0].question);
    EXPECT_EQ(boxes_.Boxes()[0].caption, QString::fromUtf8("注意"));
    EXPECT_EQ(boxes_.Boxes()[1].caption, QString::fromUtf8("注意"));
    EXPECT_EQ(boxes_.Boxes()[1].icon, ReportIcon::Information);
    std::vector<fs::path> arrived;
    for (const auto& entry : fs::directory_iterator(work_ / "inbox")) arrived.push_back(entry.path());
    ASSERT_EQ(arrived.size(), 1u);
    const std::string name = arrived[0].filename().string();
    EXPECT_EQ(name.rfind("user#example.org-", 0), 0u) << name;
    EXPECT_EQ(boxes_.Boxes()[1].text, QString::fromUtf8("上傳完成: ") + QString::fromStdString(name));
    EXPECT_EQ(CountRows(arrived[0], "Patients"), 1);
    EXPECT_EQ(CountRows(arrived[0], "Records"), 2);
    EXPECT_TRUE(fs::is_empty(work_ / "refusing"));
    EXPECT_TRUE(LeftoverDatabaseFiles().empty());
    EXPECT_EQ(pane.saves, 1);
}

TEST_F(DatabaseFilesTest, UploadSaysWhyItCannotStart) {
    const UserRecord empty = AddUser("2", "empty@example.org");
    const UserRecord user = AddUser("1", "user@example.org");
    AddRecords(user.serialno, {"u1"});
    Pane pane(boxes_);
    TempFolder noPrograms;
    const struct {
        const char* name;
        int userRow;
        std::vector<std::string> servers;
        mode_t passwordMode;
        std::optional<bool> answer;  // the Yes/No question is asked
        bool withoutCurl;
        const char* says;  // the last message, UTF-8
    } cases[] = {
        {"no recordings",
         0,
         {"ftp://127.0.0.1:9/"},
         0600,
         std::nullopt,
         false,
         "目前該使用者沒有任何檔案記錄，因此無法使用該服務."},
        {"no servers",
         1,
         {},
         0600,
         std::nullopt,
         false,
         "No upload server is configured: set upload.servers in "},
        {"open password file",
         1,
         {"ftp://127.0.0.1:9/"},
         0644,
         std::nullopt,
         false,
         "is open to other users"},
        {"declined", 1, {"ftp://127.0.0.1:9/"}, 0600, false, false, nullptr},
        {"no curl", 1, {"ftp://127.0.0.1:9/"}, 0600, true, true, "The upload needs the curl program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Clear();
        ConfigureUpload(c.servers, "pw", c.passwordMode);
        SelectRow(pane.list.UserView(), c.userRow);
        if (c.answer) boxes_.Answer(*c.answer);
        std::optional<std::string> path;
        if (c.withoutCurl) {
            path = std::getenv("PATH");
            ::setenv("PATH", noPrograms.Path().c_str(), 1);
        }
        pane.list.HandleCommand(res::kCmdUpload);
        const size_t expected = (c.answer ? 1 : 0) + (c.says ? 1 : 0);
        PumpUntil([&] { return boxes_.Boxes().size() >= expected; });
        if (path) ::setenv("PATH", path->c_str(), 1);
        ASSERT_EQ(boxes_.Boxes().size(), expected) << BoxTexts();
        if (c.says) {
            EXPECT_TRUE(boxes_.Boxes().back().text.contains(QString::fromUtf8(c.says))) << BoxTexts();
        }
        EXPECT_TRUE(LeftoverDatabaseFiles().empty());
    }
}

}  // namespace
}  // namespace vireon::test
