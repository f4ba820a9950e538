#include "tests/cli/CliTestSupport.h"

#include <algorithm>
#include <fstream>

namespace vireon::test {

void CliTest::SetUp() {
    ASSERT_FALSE(folder_.Path().empty());
    home_ = folder_.Path() / "home";
    database_ = folder_.Path() / "records.db";
    fs::create_directories(home_);
    fs::create_directories(folder_.Path() / "tmp");
    // The installation's own access codes, shared by vireon-cli and the emulator.
    std::ofstream settings(home_ / "settings.json");
    settings << R"({"recorder": {"accessCodeA": "K7QW2ZP", "accessCodeB": "40913527"}})" << '\n';
    ASSERT_TRUE(settings.good());
}

std::vector<std::string> CliTest::Environment() const {
    return {"VIREON_HOME=" + home_.string(), "TMPDIR=" + (folder_.Path() / "tmp").string()};
}

ProcessResult CliTest::CliOn(const fs::path& database, const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout) const {
    std::vector<std::string> argv = {VIREON_CLI, "--db", database.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult run = RunProgram(argv, Environment(), timeout);
    EXPECT_FALSE(run.timedOut) << "vireon-cli did not end in time";
    return run;
}

nlohmann::json CliTest::JsonOn(const fs::path& database, const std::vector<std::string>& args) const {
    const ProcessResult run = CliOn(database, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one JSON object on one line";
    return nlohmann::json::parse(run.out, nullptr, false);
}

int CliTest::AddUserOn(const fs::path& database, const std::string& id, const std::string& email) const {
    const ProcessResult run = CliOn(database, {"add-user", "--id", id, "--email", email});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    try {
        size_t used = 0;
        const int serial = std::stoi(run.out, &used);
        EXPECT_EQ(run.out.substr(used), "\n") << "add-user prints the serial number alone";
        return serial;
    } catch (const std::exception&) {
        ADD_FAILURE() << "add-user printed \"" << run.out << "\"";
        return -1;
    }
}

::testing::AssertionResult OneLineError(const ProcessResult& run) {
    if (run.exitCode == 0) return ::testing::AssertionFailure() << "exit code 0; stderr: " << run.err;
    if (run.timedOut) return ::testing::AssertionFailure() << "timed out";
    const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
    if (lines != 1 || run.err.back() != '\n')
        return ::testing::AssertionFailure() << "stderr is not one line: \"" << run.err << "\"";
    return ::testing::AssertionSuccess();
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vireon::test
