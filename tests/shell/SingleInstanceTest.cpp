// One copy per user: the program vireon started twice, as a user would.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;

// Each test gets its own runtime, home and config folders, so the lock file and socket of one run
// never meet another's. The offscreen platform needs no display.
struct Session {
    test::TempFolder runtime{"vireon-runtime"};
    test::TempFolder home{"vireon-home"};
    test::TempFolder config{"vireon-config"};

    std::vector<std::string> Env() const {
        return {"XDG_RUNTIME_DIR=" + runtime.Path().string(), "TMPDIR=" + runtime.Path().string(),
                "VIREON_HOME=" + home.Path().string(), "XDG_CONFIG_HOME=" + config.Path().string(),
                "QT_QPA_PLATFORM=offscreen"};
    }
    // Both copies get the same arguments. The tests read event lines starting "shown " and "raise"
    // from the output of a copy started with --print-events.
    std::vector<std::string> Argv() const { return {VIREON_PROGRAM, "--no-splash", "--print-events"}; }
};

// Reads lines of the program until one starts with `prefix`.
bool WaitForLine(test::ChildProcess& child, const std::string& prefix, std::chrono::milliseconds timeout) {
    // The deadline is fixed once. Each ReadLine gets only the time left, so the whole wait stays
    // within timeout. Returns false when ReadLine returns false or the time runs out.
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (std::chrono::steady_clock::now() < end) {
        if (!child.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now())))
            return false;
        // rfind at position 0 is a prefix test: true only when the line starts with prefix.
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

TEST(SingleInstanceTest, ASecondCopyAsksTheFirstToRaiseAndEndsWithoutAWindow) {
    Session s;
    test::ChildProcess first(s.Argv(), s.Env());
    ASSERT_TRUE(first.Started());
    // The second copy starts only after the first has shown its window.
    ASSERT_TRUE(WaitForLine(first, "shown ", 30s));

    const auto start = std::chrono::steady_clock::now();
    // The second copy runs to the end. It must exit 0 with no output within 10 s, and after that
    // the first copy prints a raise line.
    const test::ProcessResult second = test::RunProgram(s.Argv(), s.Env(), 30s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(WaitForLine(first, "raise", 10s));

    // Once more: the first copy still answers.
    EXPECT_EQ(test::RunProgram(s.Argv(), s.Env(), 30s).exitCode, 0);
    EXPECT_TRUE(WaitForLine(first, "raise", 10s));

    // SIGTERM ends the first copy; Finish waits up to 10 s for it.
    ASSERT_TRUE(first.Signal(SIGTERM));
    first.Finish(10s);
}

TEST(SingleInstanceTest, TheLockAndSocketOfACopyThatDiedAreTakenOver) {
    Session s;
    {
        test::ChildProcess crashed(s.Argv(), s.Env());
        ASSERT_TRUE(WaitForLine(crashed, "shown ", 30s));
        // Killed outright, it leaves its lock file and socket behind.
        ASSERT_TRUE(crashed.Signal(SIGKILL));
        crashed.Finish(10s);
    }
    // The new copy must start even though the killed copy's files are still there, and must then
    // answer a later copy itself.
    test::ChildProcess next(s.Argv(), s.Env());
    ASSERT_TRUE(WaitForLine(next, "shown ", 30s));
    const test::ProcessResult second = test::RunProgram(s.Argv(), s.Env(), 30s);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(WaitForLine(next, "raise", 10s));
    ASSERT_TRUE(next.Signal(SIGTERM));
    next.Finish(10s);
}

TEST(SingleInstanceTest, HelpAndVersionPrintWithoutStartingAWindow) {
    Session s;
    // --version and --help exit 0 without a window. An unknown option exits 1 with a single line
    // on stderr and nothing on stdout.
    const test::ProcessResult version = test::RunProgram({VIREON_PROGRAM, "--version"}, s.Env(), 30s);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vireon R30 V3.30 0000 / 000 00\n");
    const test::ProcessResult help = test::RunProgram({VIREON_PROGRAM, "--help"}, s.Env(), 30s);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--no-splash"), std::string::npos);
    const test::ProcessResult wrong = test::RunProgram({VIREON_PROGRAM, "--nope"}, s.Env(), 30s);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "vireon: Unknown option 'nope'. (see vireon --help)\n");
    EXPECT_EQ(wrong.out, "");
}

}  // namespace
}  // namespace vireon
