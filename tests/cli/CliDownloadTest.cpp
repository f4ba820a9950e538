// vireon-cli download against the recorder emulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace vireon::test {
namespace {

using namespace std::chrono_literals;

class CliDownloadTest : public CliTest {
protected:
    // Starts the emulator for one download; returns its pseudo-terminal's path, or
    // "" when it did not come up. The emulator is killed with the fixture.
    std::string StartRecorder(const std::vector<std::string>& flags) {
        std::vector<std::string> argv = {VIREON_EMULATOR, "--sessions", "1"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        recorder_ = std::make_unique<ChildProcess>(argv, Environment());
        std::string path;
        if (!recorder_->Started() || !recorder_->ReadLine(path, 20s)) return "";
        return path;
    }

    ProcessResult Download(const std::string& id, const std::string& device) const {
        return CliOn(database_, {"download", "--user", id, "--device", device, "--once"}, 180s);
    }

    std::unique_ptr<ChildProcess> recorder_;
};

struct KindCase {
    const char* kind;
};

class CliDownloadKindTest : public CliDownloadTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CliDownloadKindTest, DownloadStoresTheRecordersRecordingsForTheUser) {
    const int user = AddUser("P-1", "anna@example.org");
    const std::string device = StartRecorder({"--kind", GetParam().kind});
    ASSERT_FALSE(device.empty()) << "the emulator did not name its pseudo-terminal";

    const ProcessResult run = Download("P-1", device);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Receiving data"), std::string::npos) << run.err;

    const nlohmann::json records = Json({"records", "--user", "P-1", "--json"});
    ASSERT_EQ(records["records"].size(), 3u) << records.dump();
    std::set<std::string> names;
    for (const auto& r : records["records"]) {
        EXPECT_EQ(r["patientno"], user);
        names.insert(r["filename"].get<std::string>());
        // One printed line per stored recording, led by its serial number.
        EXPECT_NE(run.out.find(std::to_string(r["serialno"].get<int>()) + "  " + r["filename"].get<std::string>()),
                  std::string::npos)
            << run.out;
        const nlohmann::json shown = Json({"show", std::to_string(r["serialno"].get<int>()), "--json"});
        ASSERT_EQ(shown["hrv"].size(), 60u);
        EXPECT_GT(shown["hrv"][59].get<int>(), 0);
    }
    EXPECT_EQ(names.size(), 3u) << "three distinct recordings";

    const ProcessResult recorder = recorder_->Finish(10s);
    EXPECT_FALSE(recorder.timedOut) << "the emulator ends after its one download";
    EXPECT_EQ(recorder.exitCode, 0) << recorder.err;
    EXPECT_NE(recorder.err.find("1 download(s) served"), std::string::npos) << recorder.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliDownloadKindTest, ::testing::Values(KindCase{"streaming"}, KindCase{"command"}),
                         [](const auto& info) { return std::string(info.param.kind); });

// Only the newer recorder, spoken to by commands, checks the two access codes.
TEST_F(CliDownloadTest, WrongAccessCodesFailTheDownload) {
    AddUser("P-1", "anna@example.org");
    const std::string device = StartRecorder({"--kind", "command", "--wrong-codes"});
    ASSERT_FALSE(device.empty()) << "the emulator did not name its pseudo-terminal";

    const ProcessResult run = Download("P-1", device);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.err.find("Please send data again."), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Json({"records", "--user", "P-1", "--json"})["records"].empty());
}

TEST_F(CliDownloadTest, AnUnknownUserIsAskedToBeCreatedFirst) {
    AddUser("P-1", "anna@example.org");
    const std::string device = StartRecorder({"--kind", "streaming"});
    ASSERT_FALSE(device.empty());

    const ProcessResult run = Download("NOBODY", device);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.err.find("Please create a new user before sending ECG data."), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Json({"records", "--user", "P-1", "--json"})["records"].empty());
}

}  // namespace
}  // namespace vireon::test
