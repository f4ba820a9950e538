// The upload of a per-user database file: the account read from the settings and
// a private password file, curl's trace read for the server's replies, and curl
// run against real FTP servers on loopback: the first server that accepts the
// log-on and confirms the transfer gets the file, the file is always deleted, and
// the password appears on no command line and in no file left behind.
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/FtpTestServer.h"
#include "tests/support/TempFolder.h"
#include "vireon/exports/FtpTrace.h"
#include "vireon/exports/Upload.h"
#include "vireon/exports/UploadAccount.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;
using test::FtpTestServer;
using test::TempFolder;

constexpr const char* kUser = "support";
constexpr const char* kPassword = "s3cr\"et\\pw";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text, mode_t mode) {
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), mode);
}

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(FtpTraceTest, RepliesCountOnlyRightAfterAReceivedHeader) {
    const struct {
        const char* trace;
        int code;
        bool seen;
    } cases[] = {
        {"<= Recv header, 23 bytes (0x17)\n0000: 230 Login successful.\n", 230, true},
        {"<= Recv header, 23 bytes (0x17)\r\n0000: 226 Transfer complete.\r\n", 226, true},
        {"<= Recv header, 23 bytes (0x17)\n0000: 230 Login successful.\n", 226, false},
        // Data that looks like a reply is not one.
        {"=> Send data, 20 bytes (0x14)\n0000: 226 Transfer complete.\n", 226, false},
        {"<= Recv data, 20 bytes (0x14)\n0000: 226 Transfer complete.\n", 226, false},
        // Only the first line after the header holds the code.
        {"<= Recv header, 99 bytes\n0000: 530 Login incorrect.\n0040: 230\n", 230, false},
        {"<= Recv header, 9 bytes\n0000: 23\n", 230, false},
    };
    for (const auto& c : cases) {
        FtpTraceScanner whole;
        whole.Feed(c.trace);
        EXPECT_EQ(whole.SawReply(c.code), c.seen) << c.trace;
        // The same trace fed a byte at a time.
        FtpTraceScanner pieces;
        for (const char* p = c.trace; *p; ++p) pieces.Feed(std::string_view(p, 1));
        EXPECT_EQ(pieces.SawReply(c.code), c.seen) << c.trace;
    }
}

TEST(UploadAccountTest, CurlConfigQuotesTheAccount) {
    const struct {
        const char* user;
        const char* password;
        const char* line;
    } cases[] = {
        {"support", "plain", "user = \"support:plain\"\n"},
        {"support", "a\"b\\c", "user = \"support:a\\\"b\\\\c\"\n"},
        {"support", "tab\there", "user = \"support:tab\\there\"\n"},
        {"support", "-- --url x", "user = \"support:-- --url x\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(CurlUserConfig(c.user, c.password), c.line) << c.password;
}

TEST(UploadAccountTest, PasswordFileMustBePrivateAndHoldALine) {
    TempFolder folder;
    const fs::path file = folder / "upload-password";
    const struct {
        const char* text;  // nullptr: no file
        mode_t mode;
        PasswordFileStatus status;
        const char* password;
    } cases[] = {
        {"pw\n", 0600, PasswordFileStatus::Read, "pw"},
        {"pw\r\nsecond line\n", 0400, PasswordFileStatus::Read, "pw"},
        {"pw", 0600, PasswordFileStatus::Read, "pw"},
        {"pw\n", 0644, PasswordFileStatus::NotPrivate, ""},
        {"pw\n", 0640, PasswordFileStatus::NotPrivate, ""},
        {"pw\n", 0602, PasswordFileStatus::NotPrivate, ""},
        {"\n", 0600, PasswordFileStatus::Empty, ""},
        {"", 0600, PasswordFileStatus::Empty, ""},
        {nullptr, 0, PasswordFileStatus::Missing, ""},
    };
    for (const auto& c : cases) {
        fs::remove(file);
        if (c.text) WriteFile(file, c.text, c.mode);
        std::string password;
        EXPECT_EQ(ReadPasswordFile(file, password), c.status)
            << (c.text ? c.text : "(none)") << " " << c.mode;
        EXPECT_EQ(password, c.password);
    }
    // A link is not followed, whatever it points to.
    fs::remove(file);
    WriteFile(folder / "real", "pw\n", 0600);
    fs::create_symlink(folder / "real", file);
    std::string password;
    EXPECT_EQ(ReadPasswordFile(file, password), PasswordFileStatus::Unreadable);
}

TEST(UploadAccountTest, MissingSettingsAreNamedWithTheirFile) {
    TempFolder folder;
    const fs::path settingsFile = folder / "settings.json";
    const fs::path passwordFile = folder / "upload-password";
    WriteFile(passwordFile, "pw\n", 0600);
    const struct {
        const char* settings;
        const char* says;  // nullptr: accepted
    } cases[] = {
        {R"({})", "No upload server is configured: set upload.servers in "},
        {R"({"upload": {"servers": [], "user": "u"}})", "No upload server is configured"},
        {R"({"upload": {"servers": [""], "user": "u"}})", "No upload server is configured"},
        {R"({"upload": {"servers": ["ftp://a/"]}})", "No upload account is configured: set upload.user in "},
        {R"({"upload": {"servers": ["ftp://a/"], "user": "a:b"}})", "may not contain"},
        {R"({"upload": {"servers": ["ftp://a/", "ftp://b/"], "user": "u"}})", nullptr},
        {R"({"upload": {"servers": "ftp://a/", "user": "u"}})", nullptr},
    };
    for (const auto& c : cases) {
        CollectingReporter reporter;
        const std::optional<UploadAccount> account =
            LoadUploadAccount(SystemSettings::FromText(c.settings), settingsFile, passwordFile, reporter);
        if (!c.says) {
            ASSERT_TRUE(account.has_value()) << c.settings;
            EXPECT_TRUE(reporter.Empty());
            EXPECT_EQ(account->user, "u");
            EXPECT_EQ(account->password, "pw");
            EXPECT_EQ(account->servers.front(), "ftp://a/");
            continue;
        }
        EXPECT_FALSE(account.has_value()) << c.settings;
        ASSERT_EQ(reporter.Entries().size(), 1u) << c.settings;
        EXPECT_EQ(reporter.Entries()[0].caption, "Attention");
        EXPECT_NE(reporter.Entries()[0].text.find(c.says), std::string::npos) << reporter.Entries()[0].text;
        EXPECT_NE(reporter.Entries()[0].text.find(settingsFile.string()), std::string::npos);
    }
    // A password file others can read is refused, naming it.
    ::chmod(passwordFile.c_str(), 0644);
    CollectingReporter reporter;
    EXPECT_FALSE(
        LoadUploadAccount(SystemSettings::FromText(R"({"upload": {"servers": ["ftp://a/"], "user": "u"}})"),
                          settingsFile, passwordFile, reporter));
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_NE(reporter.Entries()[0].text.find(passwordFile.string() + " is open to other users"),
              std::string::npos)
        << reporter.Entries()[0].text;
}

class UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work_ / "first");
        fs::create_directories(work_ / "second");
        file_ = work_ / "user#example.org-20240305.db";
        content_ = "SQLite format 3";
        content_.push_back('\0');
        for (int i = 0; i < 200000; ++i) content_.push_back(static_cast<char>(i * 7 % 251));
        std::ofstream(file_, std::ios::binary) << content_;
    }

    UploadAccount Account(std::vector<std::string> servers) const {
        return {std::move(servers), kUser, kPassword};
    }
    bool Arrived(const std::string& server) const {
        const fs::path copy = work_ / server / file_.filename();
        return fs::exists(copy) && ReadAll(copy) == content_;
    }

    TempFolder work_;
    fs::path file_;
    std::string content_;
    std::atomic<bool> stop_{false};
};

TEST_F(UploadTest, AServerThatRefusesTheLogOnIsPassedForTheNext) {
    FtpTestServer refusing(kUser, "another password", work_ / "first");
    FtpTestServer accepting(kUser, kPassword, work_ / "second");
    ASSERT_TRUE(refusing.Running() && accepting.Running());
    std::vector<size_t> tried;
    EXPECT_EQ(UploadFile(Account({refusing.Url(), accepting.Url()}), file_, stop_, {},
                         [&tried](size_t server) { tried.push_back(server); }),
              UploadOutcome::Uploaded);
    EXPECT_EQ(tried, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(fs::is_empty(work_ / "first"));
    EXPECT_TRUE(Arrived("second"));
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(UploadTest, ATransferWithoutCompletionIsPassedForTheNext) {
    // The read-only account logs on (230) but may not store (no 226).
    FtpTestServer readOnly(kUser, kPassword, work_ / "first", true);
    FtpTestServer accepting(kUser, kPassword, work_ / "second");
    ASSERT_TRUE(readOnly.Running() && accepting.Running());
    EXPECT_EQ(UploadFile(Account({readOnly.Url(), accepting.Url()}), file_, stop_), UploadOutcome::Uploaded);
    EXPECT_TRUE(fs::is_empty(work_ / "first"));
    EXPECT_TRUE(Arrived("second"));
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(UploadTest, WhenNoServerTakesTheFileItFailsAndTheFileIsGone) {
    FtpTestServer readOnly(kUser, kPassword, work_ / "first", true);
    FtpTestServer refusing(kUser, "another password", work_ / "second");
    ASSERT_TRUE(readOnly.Running() && refusing.Running());
    EXPECT_EQ(UploadFile(Account({readOnly.Url(), refusing.Url()}), file_, stop_), UploadOutcome::Failed);
    EXPECT_TRUE(fs::is_empty(work_ / "first"));
    EXPECT_TRUE(fs::is_empty(work_ / "second"));
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(UploadTest, WithoutCurlNothingRunsAndTheFileIsGone) {
    TempFolder emptyPath;
    ScopedEnv path("PATH", emptyPath.Path().string());
    EXPECT_EQ(UploadFile(Account({"ftp://127.0.0.1:9/"}), file_, stop_), UploadOutcome::CurlNotStarted);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(UploadTest, AStopBeforeTheFirstServerUploadsNothing) {
    stop_ = true;
    EXPECT_EQ(UploadFile(Account({"ftp://127.0.0.1:9/"}), file_, stop_), UploadOutcome::Stopped);
    EXPECT_FALSE(fs::exists(file_));
}

// curl is given through a wrapper on PATH that writes down every argument it gets
// before running the real program.
TEST_F(UploadTest, ThePasswordIsOnNoCommandLineAndInNoFileLeftBehind) {
    TempFolder bin;
    const fs::path log = work_ / "curl-arguments.txt";
    WriteFile(bin / "curl",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.string() +
                  "'\nprintf -- '--\\n' >> '" + log.string() + "'\nexec /usr/bin/curl \"$@\"\n",
              0700);
    ScopedEnv path("PATH", bin.Path().string() + ":/usr/bin:/bin");
    TempFolder temp;
    ScopedEnv tmpdir("TMPDIR", temp.Path().string());
    FtpTestServer accepting(kUser, kPassword, work_ / "second");
    ASSERT_TRUE(accepting.Running());

    EXPECT_EQ(UploadFile(Account({accepting.Url()}), file_, stop_), UploadOutcome::Uploaded);
    EXPECT_TRUE(Arrived("second"));

    const std::string arguments = ReadAll(log);
    EXPECT_NE(arguments.find("--config\n-\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("--upload-file\n" + file_.string() + "\n"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find("s3cr"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find(kUser), std::string::npos) << arguments;
    // Neither the work folder nor the temporary folder holds the password (the
    // uploaded copy is the file itself and holds none).
    for (const fs::path& root : {work_.Path(), temp.Path(), bin.Path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(ReadAll(entry.path()).find("s3cr"), std::string::npos) << entry.path();
        }
    }
    EXPECT_FALSE(fs::exists("trace.txt"));
}

}  // namespace
}  // namespace vireon
