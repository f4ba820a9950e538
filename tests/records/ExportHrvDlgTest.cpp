// The record list's exports: the "Export HRV to Excel" dialog, the spreadsheet of
// the marked records and the RR-interval files, with the pickers and the opening
// of the file replaced and the progress window's work run for real.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <QDir>
#include <QHeaderView>
#include <QTest>

#include "tests/exports/XlsxReader.h"
#include "tests/records/RecordsTestSupport.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/common/Reporter.h"
#include "vireon/records/BackgroundTask.h"
#include "vireon/records/ExportHrvDlg.h"
#include "vireon/records/FileList.h"
#include "vireon/records/Information.h"
#include "vireon/records/ProgressDlg.h"
#include "vireon/records/TypeAhead.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// The record list with the exports' pickers replaced: they answer with the file
// or folder the test chose and remember what they were asked.
struct ExportPane {
    explicit ExportPane(MessageBoxes& boxes) : list(boxes) {
        CFileList::Links links;
        links.information = &information;
        links.showRecord = [](const RecordSummary&) {};
        links.saveShownRecord = [this] { ++saves; };
        links.userChanged = [](const DownloadUser&) {};
        list.SetLinks(std::move(links));
        ExportPickers pickers;
        pickers.saveFile = [this](QWidget*, const QString& title, const QString& proposed, const QString&) {
            asked.push_back(title);
            proposals.push_back(proposed);
            return saveAs;
        };
        pickers.folder = [this](QWidget*, const QString& title, const QString& start) {
            asked.push_back(title);
            proposals.push_back(start);
            return folder;
        };
        pickers.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        };
        list.SetExportPickers(std::move(pickers));
        list.resize(200, 420);
        list.OnInitialUpdate();
    }

    // Waits until no export task of the pane (or of `window`) is left.
    static bool Settled(QObject& window) {
        return QTest::qWaitFor([&] { return window.findChild<BackgroundTask*>() == nullptr; }, 10000);
    }

    CInformation information;
    CFileList list;
    int saves = 0;
    QString saveAs;
    QString folder;
    bool opens = true;
    std::vector<QString> asked;
    std::vector<QString> proposals;
    std::vector<QUrl> opened;
};

void Mark(CFileList& list, int row) {
    QAbstractItemModel* model = list.RecordView()->model();
    ASSERT_TRUE(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}

XlsxSheet ReadBack(const fs::path& file) {
    std::string error;
    std::optional<XlsxSheet> sheet = ReadXlsxSheet(file, error);
    EXPECT_TRUE(sheet) << error;
    return sheet.value_or(XlsxSheet{});
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportHrvDlgTest : public RecordsPaneTest {
protected:
    fs::path Out(const std::string& name) const { return out_.Path() / name; }
    // Stores a record with these intervals (in samples, negative: non-normal).
    void AddRecordWithIntervals(int32_t patientno, const std::string& filename,
                                const std::vector<int32_t>& intervals) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(Database()));
        RecordSummary summary;
        summary.patientno = patientno;
        summary.filename = filename;
        RecordBlobSet blobs;
        blobs.blobs[RecordBlobSet::Qrs] = le::EncodeInts(intervals);
        ASSERT_TRUE(db.InsertRecordRaw(summary, blobs));
    }

    TempFolder out_{"vireon-export-out"};
};

TEST_F(ExportHrvDlgTest, TheDialogListsTheUsersAndCountsTheTickedOnes) {
    AddUser("A1", "carol@example.org", "Female");
    AddUser("B2", "bob@example.org");
    AddUser("C3", "alice@example.org");
    ExportPane pane(boxes_);
    bool ran = false;
    pane.list.SetDialogRunner([&](QDialog& shown) {
        ran = true;
        auto* dialog = qobject_cast<CExportHrvDlg*>(&shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(QDialog::Rejected);
        EXPECT_EQ(dialog->windowTitle(), "Export HRV to Excel");
        EXPECT_EQ(dialog->objectName(), QString::number(res::kDialogExportHrv));
        ExportUserModel& model = dialog->Model();
        const QStringList headers = {"", "User Name", "User ID", "Sex", "DOB", "NOTE"};
        for (int c = 0; c < headers.size(); ++c) {
            EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
            EXPECT_EQ(dialog->List()->header()->sectionSize(c), ExportUserModel::Columns()[c].width);
        }
        // Users in the order of the user list: descending ID.
        EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "C3");
        EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "alice@example.org");
        EXPECT_EQ(model.data(model.index(2, 3), Qt::DisplayRole).toString(), "Female");
        EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole), QVariant());
        EXPECT_EQ(dialog->TotalText(), " Total Users : 3");
        EXPECT_EQ(dialog->SelectedText(), " Selected Users : 0");

        // The check box flips the flag; the label's column has none.
        EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(model.setData(model.index(2, 1), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(dialog->SelectedText(), " Selected Users : 1");
        Click(*dialog, res::kButtonSelectAll);
        EXPECT_EQ(dialog->SelectedText(), " Selected Users : 3");
        EXPECT_TRUE(model.IsSelected(0) && model.IsSelected(1) && model.IsSelected(2));
        EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(dialog->SelectedText(), " Selected Users : 2");
        Click(*dialog, res::kButtonCancelAll);
        EXPECT_EQ(dialog->SelectedText(), " Selected Users : 0");
        EXPECT_FALSE(model.IsSelected(0) || model.IsSelected(1) || model.IsSelected(2));
        EXPECT_EQ(dialog->TotalText(), " Total Users : 3");

        // Type-ahead on the user name, ignoring case.
        dialog->List()->keyboardSearch("CA");
        EXPECT_EQ(dialog->List()->currentIndex().row(), 2);
        EXPECT_EQ(model.FindItem("b", 0), 1);
        EXPECT_EQ(model.FindItem("zed", 0), -1);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(pane.list.HandleCommand(res::kCmdExportHrv));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(ExportHrvDlgTest, ExportHrvWritesTheTickedUsersAndOpensTheFile) {
    AddRecords(AddUser("A1", "ann@example.org").serialno, {"a_0", "a_1"});
    AddUser("B2", "ben@example.org");
    AddRecords(AddUser("C3", "cid@example.org").serialno, {"c_0"});
    ExportPane pane(boxes_);
    pane.saveAs = QString::fromStdString(Out("team").string());  // no suffix: ".xlsx" is added
    pane.list.SetDialogRunner([&](QDialog& shown) {
        auto& dialog = static_cast<CExportHrvDlg&>(shown);
        EXPECT_TRUE(dialog.Model().setData(dialog.Model().index(0, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(dialog.Model().setData(dialog.Model().index(2, 0), Qt::Checked, Qt::CheckStateRole));
        Click(dialog, res::kButtonExportHrv);
        auto* progress = dialog.findChild<CProgressDlg*>();
        EXPECT_NE(progress, nullptr);
        if (progress) {
            EXPECT_EQ(progress->windowTitle(), "Export to Excel");
            EXPECT_EQ(progress->Message(), "Exporting to Excel..");
        }
        EXPECT_TRUE(ExportPane::Settled(dialog));
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportHrv));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    EXPECT_EQ(pane.asked, std::vector<QString>{"Export to Excel"});
    ASSERT_EQ(pane.proposals.size(), 1u);
    EXPECT_TRUE(pane.proposals[0].endsWith("/HRV Information.xlsx")) << pane.proposals[0].toStdString();
    EXPECT_EQ(pane.saves, 1) << "the shown record's edits are stored first";
    const fs::path written = Out("team.xlsx");
    ASSERT_EQ(pane.opened.size(), 1u);
    EXPECT_EQ(pane.opened[0].toLocalFile().toStdString(), written.string());
    const XlsxSheet sheet = ReadBack(written);
    ASSERT_EQ(sheet.LastRow(), 5);
    EXPECT_EQ(sheet.Text("A3"), "C3");
    EXPECT_EQ(sheet.Text("E3"), "c_0");
    EXPECT_EQ(sheet.Text("E4"), "a_1");
    EXPECT_EQ(sheet.Text("E5"), "a_0");
    EXPECT_EQ(sheet.Text("L5"), "0.00");
    EXPECT_EQ(LastExportFolder().toStdString(), out_.Path().string());
}

TEST_F(ExportHrvDlgTest, ExportToExcelWritesTheMarkedRecordsAndSaysWhereTheFileIsWhenNothingOpensIt) {
    AddRecords(AddUser("A1", "ann@example.org").serialno, {"r_0", "r_1", "r_2"});
    ExportPane pane(boxes_);
    pane.saveAs = QString::fromStdString(Out("marked.xlsx").string());
    pane.opens = false;

    // Nothing marked: the message, no dialog.
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportExcel));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Can not find any selected files, please select files.");
    EXPECT_TRUE(pane.asked.empty());
    boxes_.Clear();

    Mark(pane.list, 0);  // r_2: the list shows the newest first
    Mark(pane.list, 2);  // r_0
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportExcel));
    auto* progress = pane.list.findChild<CProgressDlg*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Export to Excel");
    ASSERT_TRUE(ExportPane::Settled(pane.list));
    EXPECT_EQ(pane.saves, 1);
    const XlsxSheet sheet = ReadBack(Out("marked.xlsx"));
    ASSERT_EQ(sheet.LastRow(), 4);
    EXPECT_EQ(sheet.Text("E3"), "r_2");
    EXPECT_EQ(sheet.Text("E4"), "r_0");
    EXPECT_EQ(sheet.Text("B4"), "ann@example.org");
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Export to Excel");
    EXPECT_EQ(
        boxes_.Boxes()[0].text.toStdString(),
        "No spreadsheet program could open the file; it is saved as " + Out("marked.xlsx").string() + ".");

    // A file that cannot be written is reported with its name; nothing is opened.
    boxes_.Clear();
    pane.opened.clear();
    pane.saveAs = QString::fromStdString((out_.Path() / "missing" / "x.xlsx").string());
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportExcel));
    ASSERT_TRUE(ExportPane::Settled(pane.list));
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << BoxTexts();
    EXPECT_TRUE(boxes_.Boxes()[0].text.startsWith("Could not write the spreadsheet " + pane.saveAs))
        << BoxTexts();
    EXPECT_TRUE(pane.opened.empty());
}

TEST_F(ExportHrvDlgTest, ExportIntervalsWritesAFilePerMarkedRecordIntoTheChosenFolder) {
    const UserRecord ann = AddUser("A1", "ann@example.org");
    AddRecordWithIntervals(ann.serialno, "first", {200, -210});
    AddRecordWithIntervals(ann.serialno, "empty", {});
    AddRecordWithIntervals(ann.serialno, "last", {300});
    ExportPane pane(boxes_);
    pane.folder = QString::fromStdString(Out("").string());
    Mark(pane.list, 0);  // last
    Mark(pane.list, 1);  // empty
    Mark(pane.list, 2);  // first
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportIntervals));
    auto* progress = pane.list.findChild<CProgressDlg*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Export RRIs");
    EXPECT_EQ(progress->Message(), "Exporting data..");
    ASSERT_TRUE(ExportPane::Settled(pane.list));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    EXPECT_EQ(pane.asked, std::vector<QString>{"Save HRV results to...."});
    EXPECT_EQ(pane.saves, 1);
    EXPECT_EQ(FileText(Out("1-RRI-last.txt")), "1200\r\n");
    EXPECT_FALSE(fs::exists(Out("2-RRI-empty.txt")));
    EXPECT_EQ(FileText(Out("3-RRI-first.txt")), "800\r\n840\r\n");

    // The next picker starts in the folder chosen last; cancelling writes nothing.
    pane.folder.clear();
    ASSERT_TRUE(pane.list.HandleCommand(res::kCmdExportIntervals));
    ASSERT_EQ(pane.proposals.size(), 2u);
    EXPECT_EQ(QDir(pane.proposals[1]), QDir(QString::fromStdString(out_.Path().string())));
    EXPECT_EQ(pane.list.findChild<BackgroundTask*>(), nullptr);
}

}  // namespace
}  // namespace vireon::test
