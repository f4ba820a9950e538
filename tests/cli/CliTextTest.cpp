// Texts that are not UTF-8 (8-bit text of earlier installations, odd file names)
// never abort vireon-cli: JSON output carries U+FFFD in their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace vireon::test {
namespace {

using nlohmann::json;

const std::string kReplacement = "\xEF\xBF\xBD";

class CliTextTest : public CliTest {};

TEST_F(CliTextTest, EightBitUserTextsPrintAsValidJson) {
    const ProcessResult added =
        Cli({"add-user", "--email", "m\xFC@example.org", "--id", "P-\xA4", "--note", "\xA4"});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    const ProcessResult run = Cli({"users", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json users = json::parse(run.out);  // throws on invalid UTF-8
    ASSERT_EQ(users["users"].size(), 1u);
    EXPECT_EQ(users["users"][0]["note"], kReplacement);
    EXPECT_EQ(users["users"][0]["name"], "m" + kReplacement + "@example.org");
    EXPECT_EQ(users["users"][0]["id"], "P-" + kReplacement);

    // The stored bytes themselves stay as they were: the ID still finds the user.
    const ProcessResult records = Cli({"records", "--user", "P-\xA4", "--json"});
    ASSERT_EQ(records.exitCode, 0) << records.err;
    EXPECT_EQ(json::parse(records.out)["user"]["id"], "P-" + kReplacement);
}

TEST_F(CliTextTest, ARecordingWithAnEightBitFileNamePrintsAsValidJson) {
    AddUser("P-1", "anna@example.org");
    const fs::path odd = folder_.Path() / "ECG \xE9t\xE9";
    fs::copy_file(fs::path(VIREON_SAMPLES) / "mitdb-100-000", odd);

    const ProcessResult run = Cli({"process", odd.string(), "--user", "P-1", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json processed = json::parse(run.out);
    ASSERT_EQ(processed["records"].size(), 1u) << run.out;
    const int serial = processed["records"][0]["serialno"];

    const ProcessResult show = Cli({"show", std::to_string(serial), "--json"});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(json::parse(show.out)["record"]["serialno"], serial);
    const ProcessResult records = Cli({"records", "--user", "P-1", "--json"});
    ASSERT_EQ(records.exitCode, 0) << records.err;
    EXPECT_EQ(json::parse(records.out)["records"].size(), 1u);
}

TEST_F(CliTextTest, AnUnreadableRawFileNameInTheSkippedListPrintsAsValidJson) {
    AddUser("P-1", "anna@example.org");
    const fs::path missing = folder_.Path() / "gone \xFF";
    const ProcessResult run = Cli({"process", missing.string(), "--user", "P-1", "--json"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.out.empty());
    const json out = json::parse(run.out);
    ASSERT_EQ(out["skipped"].size(), 1u) << run.out;
    EXPECT_NE(out["skipped"][0].dump().find(kReplacement), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vireon::test
