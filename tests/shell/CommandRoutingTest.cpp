// The command table: every menu item and button reaches the part the table names.
#include <set>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/shell/ShellTestSupport.h"
#include "vireon/records/FileList.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/AboutDlg.h"
#include "vireon/shell/CommandTable.h"
#include "vireon/views/AnalysisConfigDlg.h"

namespace vireon {
namespace {

using namespace res;

// Checks that the shell's command table and the main frame agree. Entries routed to the record
// list arrive at the file list's commandReceived signal with their forward id, and the settings
// and about commands each open one modal dialog. Export ECG Data is shown but disabled while every
// other action is enabled, the menu bar holds the expected items and shortcuts, and Exit hides the
// window. Most tests build a test::FrameFixture and drive the frame through its QActions or
// RunCommand, watching modal windows with ModalWatcher and message boxes through the fixture's
// boxes. MenuTexts flattens a menu into its item texts, with "-" for each separator, so that a
// whole menu compares as one list.
QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
    return texts;
}

TEST(CommandRoutingTest, EveryRecordListCommandReachesTheRecordList) {
    test::FrameFixture f;
    // The record list carries the commands out: dialogs it opens are closed, and
    // questions it asks are answered No.
    for (int i = 0; i < 40; ++i) f.boxes.Answer(false);
    // The watcher stays alive for the whole loop with an empty callback, so a command whose target
    // opens a dialog returns instead of blocking the loop.
    test::ModalWatcher closer([](QWidget*) {});
    // Each emission carries the forwarded id as its first argument, read back below.
    QSignalSpy received(f.frame->FileList(), &CFileList::commandReceived);
    int forwarded = 0;
    for (const CommandEntry& entry : Commands()) {
        // Only entries routed to the record list are checked here; the other targets are covered
        // by the tests that follow.
        if (entry.target != CommandTarget::RecordList) continue;
        // The forward id must be one CFileList accepts, checked before triggering so that an
        // unhandled id is reported with its entry id.
        EXPECT_TRUE(CFileList::Handles(entry.forwardId)) << entry.id;
        // Cleared for each entry so that front() below is this command's emission and not one left
        // from an earlier entry.
        received.clear();
        QAction* action = f.frame->Action(entry.id);
        // Commands that have no menu or toolbar action go through RunCommand, which must report
        // that it ran them.
        if (action != nullptr) {
            EXPECT_TRUE(action->isEnabled()) << entry.id;
            action->trigger();
        } else {
            EXPECT_TRUE(f.frame->RunCommand(entry.id)) << entry.id;
        }
        // ASSERT ends the test on the first command that emits nothing, since front() on an empty
        // spy would have no element to read.
        ASSERT_GE(received.size(), 1) << entry.id;
        EXPECT_EQ(received.front().front().toInt(), entry.forwardId) << entry.id;
        ++forwarded;
    }
    // The count catches entries added to or dropped from the table under the RecordList target.
    EXPECT_EQ(forwarded, 19);  // with File > Import ECG file and Export report as PDF
}

TEST(CommandRoutingTest, SaveToPictureOfTheFileMenuSavesThePictures) {
    // FindCommand returns null for an id that is not in the table, hence the ASSERT before the
    // entry is dereferenced.
    const CommandEntry* entry = FindCommand(kCmdSaveToPicture);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->target, CommandTarget::RecordList);
    EXPECT_EQ(entry->forwardId, kCmdSavePictures);
}

TEST(CommandRoutingTest, TheSettingCommandOpensTheModalSettingsDialog) {
    test::FrameFixture f;
    f.frame->show();
    QString caption;
    QString vlfUpper;
    bool isSettings = false;
    // The callback records the caption of every modal window and reads the VLF upper edit while
    // the settings dialog is still open.
    test::ModalWatcher watcher([&](QWidget* modal) {
        caption = modal->windowTitle();
        if (auto* dialog = qobject_cast<CAnalysisConfigDlg*>(modal)) {
            isSettings = true;
            vlfUpper = qobject_cast<QLineEdit*>(dialog->Control(kEditVlfUpper))->text();
        }
    });
    f.frame->Action(kCmdSettings)->trigger();
    // Exactly one modal window appeared for the one trigger.
    EXPECT_EQ(watcher.Seen(), 1);
    EXPECT_TRUE(isSettings);
    EXPECT_EQ(caption, "Anlaysis Configuration Setting");
    EXPECT_EQ(vlfUpper, "0.04");  // the new database's settings row
    // No message box was raised; on failure their texts are printed.
    EXPECT_TRUE(f.boxes.Boxes().empty()) << f.boxes.Texts().toStdString();
}

TEST(CommandRoutingTest, AboutOpensTheModalAboutBox) {
    test::FrameFixture f;
    f.frame->show();
    QString caption;
    bool isAbout = false;
    test::ModalWatcher watcher([&](QWidget* modal) {
        caption = modal->windowTitle();
        isAbout = qobject_cast<CAboutDlg*>(modal) != nullptr;
    });
    f.frame->Action(kCmdAbout)->trigger();
    EXPECT_EQ(watcher.Seen(), 1);
    EXPECT_TRUE(isAbout);
    EXPECT_EQ(caption, "About Vireon Software");
    EXPECT_TRUE(f.boxes.Boxes().empty());
}

TEST(CommandRoutingTest, ExportEcgDataIsShownDisabledAndEveryOtherItemIsEnabled) {
    test::FrameFixture f;
    QAction* ecg = f.frame->Action(kCmdExportEcgData);
    ASSERT_NE(ecg, nullptr);
    EXPECT_FALSE(ecg->isEnabled());
    EXPECT_TRUE(ecg->isVisible());
    EXPECT_TRUE(f.frame->ExportMenu()->actions().contains(ecg));
    // RunCommand also refuses the disabled command, so it cannot be run by id either.
    EXPECT_FALSE(f.frame->RunCommand(kCmdExportEcgData));
    for (const CommandEntry& entry : Commands()) {
        // Entries without an action are skipped; only existing actions must be enabled.
        if (QAction* action = f.frame->Action(entry.id); action != nullptr && entry.id != kCmdExportEcgData) {
            EXPECT_TRUE(action->isEnabled()) << entry.id;
        }
    }
}

TEST(CommandRoutingTest, TheMenusHoldTheTableCommandsWithTheirShortcuts) {
    test::FrameFixture f;
    QStringList titles;
    std::map<QString, QStringList> menus;
    for (QAction* top : f.frame->menuBar()->actions()) {
        titles << top->text();
        // Keyed by top-level title so that each menu's list can be looked up below; "&" marks the
        // mnemonic letter and is part of the compared text.
        menus[top->text()] = MenuTexts(top->menu());
    }
    EXPECT_EQ(titles, QStringList({"&File", "&User", "&Configuration", "&Database", "&Export", "&Help"}));
    EXPECT_EQ(menus["&File"],
              QStringList({"&Import ECG file...", "-", "&Delete", "-", "&Print...", "Print Pre&view", "-",
                           "&Save to picture", "Export report as P&DF...", "Export To &Excel", "E&mail", "-",
                           "E&xit"}));
    EXPECT_EQ(menus["&User"], QStringList({"&New", "&Modify", "&Delete", "&Find"}));
    EXPECT_EQ(menus["&Configuration"], QStringList({"&Setting"}));
    EXPECT_EQ(menus["&Database"], QStringList({"&Export all data to DB file", "&Import DB file"}));
    EXPECT_EQ(menus["&Export"],
              QStringList({"Export E&CG Data", "Export &HRV Result", "Export &R-R Intervals"}));
    EXPECT_EQ(menus["&Help"], QStringList({"&About Vireon Software"}));

    EXPECT_EQ(f.frame->Action(kCmdPrint)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(f.frame->Action(kCmdSaveToPicture)->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(f.frame->Action(kCmdExit)->shortcut(), QKeySequence("Ctrl+Q"));
    // Every action carries its command id, and ids are not reused.
    std::set<int> ids;
    for (const CommandEntry& entry : Commands()) {
        // insert's second is false for an id already present, which flags a reused id.
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        if (QAction* action = f.frame->Action(entry.id)) {
            // The id in data() is what the toolbar tests use to map an action back to its command.
            EXPECT_EQ(action->data().toInt(), entry.id);
        }
    }
}

TEST(CommandRoutingTest, ExitClosesTheWindow) {
    test::FrameFixture f;
    f.frame->show();
    // Waiting until the window is exposed makes the visibility change after Exit a real one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    f.frame->Action(kCmdExit)->trigger();
    EXPECT_FALSE(f.frame->isVisible());
}

}  // namespace
}  // namespace vireon
