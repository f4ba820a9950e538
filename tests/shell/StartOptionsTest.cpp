// The command line of the program vireon.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "vireon/shell/RecentFileList.h"
#include "vireon/shell/StartOptions.h"

namespace vireon {
namespace {

// Each case gives the arguments after the program name, the expected action, the device, the
// splash flag and a piece of the printed text.
TEST(StartOptionsTest, ReadsTheOptionsAndRefusesWrongCommandLines) {
    struct Case {
        QStringList args;
        StartAction action;
        QString device;
        bool splash;
        const char* textHas;
    };
    // An empty textHas is contained in any text, so those cases do not check the text.
    const Case cases[] = {
        {{}, StartAction::Run, "", true, ""},
        {{"--no-splash"}, StartAction::Run, "", false, ""},
        {{"--device", "/dev/pts/7"}, StartAction::Run, "/dev/pts/7", true, ""},
        {{"--device=/dev/ttyUSB1", "--no-splash"}, StartAction::Run, "/dev/ttyUSB1", false, ""},
        {{"--help"}, StartAction::ExitOk, "", true, "--device <PATH>"},
        {{"-h"}, StartAction::ExitOk, "", true, "--no-splash"},
        {{"--version"}, StartAction::ExitOk, "", true, "vireon R30 V3.30 0000 / 000 00"},
        {{"--device"}, StartAction::ExitError, "", true, "vireon: Missing value after '--device'."},
        {{"--device="}, StartAction::ExitError, "", true, "vireon: --device needs a device path"},
        {{"--frobnicate"}, StartAction::ExitError, "", true, "vireon: Unknown option 'frobnicate'."},
        {{"records.db"}, StartAction::ExitError, "", true, "vireon: unexpected argument 'records.db'"},
    };
    for (const Case& c : cases) {
        // The parser gets the full argument list, so "vireon" is put in front as the program name.
        const StartCommand command = ParseStartOptions(QStringList{"vireon"} + c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(command.action, c.action) << name;
        EXPECT_EQ(command.options.device, c.device) << name;
        EXPECT_EQ(command.options.splash, c.splash) << name;
        EXPECT_TRUE(command.text.contains(c.textHas)) << name << ": " << command.text.toStdString();
        // An error message is one line with no newline inside it.
        if (c.action == StartAction::ExitError) {
            EXPECT_FALSE(command.text.contains('\n')) << name;
        }
    }
    // The developer options are accepted but not listed.
    const StartCommand help = ParseStartOptions({"vireon", "--help"});
    EXPECT_FALSE(help.text.contains("print-events"));
    const StartCommand dev = ParseStartOptions({"vireon", "--print-events", "--quit-when-shown"});
    EXPECT_TRUE(dev.options.printEvents);
    EXPECT_TRUE(dev.options.quitWhenShown);
}

// Traced: after /a to /d the list is d,c,b,a. Adding /b.db again moves it to the front without a
// copy, giving b,d,c,a. Adding /e.db gives e,b,d,c and drops /a.db.
TEST(RecentFileListTest, KeepsTheFourNewestFilesOnceEachAcrossRuns) {
    test::TempFolder folder;
    const QString file = QString::fromStdString((folder / "profile.ini").string());
    {
        QSettings settings(file, QSettings::IniFormat);
        RecentFileList list(settings);
        EXPECT_EQ(list.Size(), 4);
        EXPECT_TRUE(list.Files().isEmpty());
        for (const char* path : {"/a.db", "/b.db", "/c.db", "/d.db", "/b.db", "/e.db"}) list.Add(path);
        EXPECT_EQ(list.Files(), QStringList({"/e.db", "/b.db", "/d.db", "/c.db"}));
    }
    QSettings settings(file, QSettings::IniFormat);
    // Entries are stored as File1 to File4 under "Recent File List", with File1 the newest. No
    // File5 is written.
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), "/e.db");
    EXPECT_EQ(settings.value("Recent File List/File4").toString(), "/c.db");
    EXPECT_FALSE(settings.contains("Recent File List/File5"));
    // A new list over the same settings reads the same four files back in the same order.
    RecentFileList again(settings);
    EXPECT_EQ(again.Files(), QStringList({"/e.db", "/b.db", "/d.db", "/c.db"}));
}

}  // namespace
}  // namespace vireon
