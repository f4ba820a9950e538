// E-mail of the pictures: xdg-email gets the subject and every file of the folder
// as separate arguments (no shell), and the files and the folder are gone when it
// has returned, also when it fails or cannot be started. A script in place of
// xdg-email records what it was given.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "vireon/common/Reporter.h"
#include "vireon/exports/EmailPictures.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A stand-in for xdg-email: writes each argument on a line of `log`, notes whether
// every attached file was there while it ran, and ends with `exitCode`.
fs::path MailScript(const fs::path& dir, const fs::path& log, int exitCode) {
    const fs::path script = dir / "mail-stand-in";
    WriteFile(script,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                  log.string() +
                  "'; done\n"
                  "while [ $# -gt 0 ]; do\n"
                  "  if [ \"$1\" = --attach ]; then [ -f \"$2\" ] || echo MISSING >> '" +
                  log.string() +
                  "'; fi\n"
                  "  shift\n"
                  "done\n"
                  "exit " +
                  std::to_string(exitCode) + "\n");
    ::chmod(script.c_str(), 0700);
    return script;
}

TEST(EmailPicturesTest, TheArgumentsAreTheSubjectAndOneAttachPerFile) {
    const std::vector<fs::path> files = {"/d/1-HRV-a b.jpg", "/d/1-ECG-a;rm -rf ~.jpg"};
    EXPECT_EQ(EmailArguments("Vireon 3.0 ECG records", files),
              (std::vector<std::string>{"--subject", "Vireon 3.0 ECG records", "--attach", "/d/1-HRV-a b.jpg",
                                        "--attach", "/d/1-ECG-a;rm -rf ~.jpg"}));
}

TEST(EmailPicturesTest, TheComposerGetsEveryFileAndTheFolderIsGoneAfterwards) {
    test::TempFolder work("vireon-email");
    const fs::path folder = work / "temp";
    fs::create_directories(folder / "not-a-file");
    WriteFile(folder / "2-HRV-b.jpg", "b");
    WriteFile(folder / "1-ECG-a $(touch x).jpg", "a");
    fs::remove(folder / "not-a-file");
    const fs::path log = work / "argv.txt";
    CollectingReporter reporter;
    EXPECT_EQ(MailFolderFiles(folder, reporter, MailScript(work.Path(), log, 0).string()),
              MailStatus::Opened);
    EXPECT_TRUE(reporter.Empty());
    EXPECT_EQ(FileText(log), "--subject\nVireon 3.0 ECG records\n--attach\n" +
                                 (folder / "1-ECG-a $(touch x).jpg").string() + "\n--attach\n" +
                                 (folder / "2-HRV-b.jpg").string() + "\n");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(work / "x"));
}

TEST(EmailPicturesTest, FailuresAreSaidAndTheFolderGoesAllTheSame) {
    test::TempFolder work("vireon-email");
    const struct {
        const char* name;
        bool start;
        int exitCode;
        MailStatus status;
        std::string text;
    } cases[] = {
        {"fails", true, 3, MailStatus::Failed, "The mail program could not be opened ("},
        {"missing", false, 0, MailStatus::NotStarted, "The pictures could not be e-mailed: "},
    };
    for (const auto& c : cases) {
        const fs::path folder = work / c.name;
        fs::create_directories(folder);
        WriteFile(folder / "1-HRV-a.jpg", "a");
        const std::string program = c.start ? MailScript(work.Path(), work / "log", c.exitCode).string()
                                            : (work / "no-such-program").string();
        CollectingReporter reporter;
        EXPECT_EQ(MailFolderFiles(folder, reporter, program), c.status) << c.name;
        ASSERT_EQ(reporter.Entries().size(), 1u) << c.name;
        EXPECT_EQ(reporter.Entries()[0].caption, "Attention");
        EXPECT_TRUE(reporter.Entries()[0].text.starts_with(c.text)) << reporter.Entries()[0].text;
        EXPECT_NE(reporter.Entries()[0].text.find(program), std::string::npos) << reporter.Entries()[0].text;
        EXPECT_FALSE(fs::exists(folder)) << c.name;
    }
}

TEST(EmailPicturesTest, AnEmptyFolderStartsNoMailAndIsRemoved) {
    test::TempFolder work("vireon-email");
    const fs::path folder = work / "temp";
    fs::create_directories(folder);
    const fs::path log = work / "argv.txt";
    CollectingReporter reporter;
    EXPECT_EQ(MailFolderFiles(folder, reporter, MailScript(work.Path(), log, 0).string()),
              MailStatus::NoFiles);
    EXPECT_TRUE(reporter.Empty());
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace vireon
