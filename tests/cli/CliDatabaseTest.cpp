// vireon-cli users, add-user, records, show, settings, export-db, import-db and
// user-db on real database files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace vireon::test {
namespace {

using nlohmann::json;

const fs::path kSample = fs::path(VIREON_SAMPLES) / "mitdb-100-000";

class CliDatabaseTest : public CliTest {
protected:
    // Stores the sample recording for the user; returns its serial number.
    int StoreSample(const fs::path& database, const std::string& id) const {
        const ProcessResult run = CliOn(database, {"process", kSample.string(), "--user", id});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        size_t used = 0;
        try {
            return std::stoi(run.out, &used);
        } catch (const std::exception&) {
            ADD_FAILURE() << "process printed \"" << run.out << "\"";
            return -1;
        }
    }
};

TEST_F(CliDatabaseTest, AddUserPrintsTheSerialAndTheListingsShowTheUser) {
    const ProcessResult run = Cli({"add-user", "--email", "  anna@example.org", "--id", " P-1", "--dob", "1980/02/03",
                                   "--sex", "Female", "--height", "168", "--weight", "61", "--note", "first visit"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int first = std::stoi(run.out);
    EXPECT_EQ(run.out, std::to_string(first) + "\n");
    const int second = AddUser("P-2", "ben@example.org");
    EXPECT_NE(first, second);

    const json users = Json({"users", "--json"});
    ASSERT_TRUE(users["users"].is_array()) << users.dump();
    ASSERT_EQ(users["users"].size(), 2u);
    const json* anna = nullptr;
    for (const json& u : users["users"])
        if (u["serialno"] == first) anna = &u;
    ASSERT_NE(anna, nullptr) << users.dump();
    EXPECT_EQ((*anna)["id"], "P-1") << "leading blanks are removed";
    EXPECT_EQ((*anna)["name"], "anna@example.org");
    EXPECT_EQ((*anna)["dob"], "1980/02/03");
    EXPECT_EQ((*anna)["sex"], "Female");
    EXPECT_EQ((*anna)["height"], "168");
    EXPECT_EQ((*anna)["weight"], "61");
    EXPECT_EQ((*anna)["note"], "first visit");
    EXPECT_FALSE((*anna)["createddate"].get<std::string>().empty());

    const json records = Json({"records", "--user", "P-1", "--json"});
    EXPECT_EQ(records["user"]["serialno"], first);
    EXPECT_TRUE(records["records"].is_array());
    EXPECT_TRUE(records["records"].empty());
}

TEST_F(CliDatabaseTest, AUsedIdIsRefusedWithTheUserDialogsMessage) {
    AddUser("P-1", "anna@example.org");
    for (const std::string id : {"P-1", "   P-1"}) {
        const ProcessResult run = Cli({"add-user", "--email", "other@example.org", "--id", id});
        EXPECT_TRUE(OneLineError(run)) << id;
        EXPECT_EQ(run.err, "vireon-cli: The ID:P-1 has been registered, please enter another ID.\n") << id;
        EXPECT_EQ(run.out, "");
    }
    const json users = Json({"users", "--json"});
    ASSERT_EQ(users["users"].size(), 1u);
    EXPECT_EQ(users["users"][0]["name"], "anna@example.org");
}

TEST_F(CliDatabaseTest, AddUserRefusesEmptyRequiredFields) {
    const std::vector<std::string> cases[] = {
        {"add-user", "--email", "   ", "--id", "P-1"},
        {"add-user", "--email", "anna@example.org", "--id", ""},
        {"add-user", "--email", "anna@example.org", "--id", "P-1", "--sex", "Other"},
    };
    for (const auto& args : cases) {
        const ProcessResult run = Cli(args);
        EXPECT_NE(run.exitCode, 0) << args[2] << " " << args[4];
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(Json({"users", "--json"})["users"].empty());
}

TEST_F(CliDatabaseTest, SettingsShowsTheDefaultsOfANewDatabase) {
    const ProcessResult run = Cli({"settings", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "a new database has its settings row";
    const json s = json::parse(run.out)["settings"];
    EXPECT_EQ(s["VLF1"].get<float>(), 0.0033f);
    EXPECT_EQ(s["VLF2"].get<float>(), 0.04f);
    EXPECT_EQ(s["LF1"].get<float>(), 0.04f);
    EXPECT_EQ(s["LF2"].get<float>(), 0.15f);
    EXPECT_EQ(s["HF1"].get<float>(), 0.15f);
    EXPECT_EQ(s["HF2"].get<float>(), 0.4f);
    EXPECT_EQ(s["Method"], 0);
    EXPECT_EQ(s["Lamda"], 200);
    EXPECT_EQ(s["AROrder"], 16);

    const ProcessResult text = Cli({"settings"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "VLF1     0.0033\nVLF2     0.04\nLF1      0.04\nLF2      0.15\nHF1      0.15\nHF2      0.4\n"
              "Method   0\nLamda    200\nAROrder  16\n");
}

TEST_F(CliDatabaseTest, SettingsSetStoresAValidChange) {
    const ProcessResult run = Cli({"settings", "--set", "LF2=0.2", "HF1=0.2", "method=2", "Lamda=150", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json printed = json::parse(run.out)["settings"];
    const json stored = Json({"settings", "--json"})["settings"];
    EXPECT_EQ(printed, stored);
    EXPECT_EQ(stored["LF2"].get<float>(), 0.2f);
    EXPECT_EQ(stored["HF1"].get<float>(), 0.2f);
    EXPECT_EQ(stored["Method"], 2);
    EXPECT_EQ(stored["Lamda"], 150);
    EXPECT_EQ(stored["AROrder"], 16);
    EXPECT_EQ(stored["VLF1"].get<float>(), 0.0033f);
}

TEST_F(CliDatabaseTest, SettingsSetRefusesBrokenRulesAndStoresNothing) {
    ASSERT_EQ(Cli({"settings", "--set", "AROrder=12"}).exitCode, 0);
    const json before = Json({"settings", "--json"});
    struct Case {
        std::vector<std::string> sets;
        std::string message;  // the part of the error line that names the rule
    };
    const Case cases[] = {
        {{"VLF1=0.6"}, "VLF1 = 0.6: Please enter a number between 0 and 0.5. Nothing was saved."},
        {{"HF2=-0.1"}, "HF2 = -0.1: Please enter a number between 0 and 0.5. Nothing was saved."},
        {{"AROrder=100"}, "AROrder = 100: Please enter an integer between 1 and 99. Nothing was saved."},
        {{"AROrder=0"}, "AROrder = 0: Please enter an integer between 1 and 99. Nothing was saved."},
        {{"Lamda=501"}, "Lamda = 501: Please enter an integer between 1 and 500. Nothing was saved."},
        {{"Lamda=0"}, "Lamda = 0: Please enter an integer between 1 and 500. Nothing was saved."},
        {{"Method=3"}, "Method = 3: the method must be 0 (first order polynomial), 1 (second order polynomial) "
                       "or 2 (smooth priors). Nothing was saved."},
        {{"VLF1=0.05"}, "band rule 1 failed: 0 <= VLF lower <= 0.5 and VLF lower <= VLF upper"},
        {{"VLF2=0"}, "band rule 1 failed: 0 <= VLF lower <= 0.5 and VLF lower <= VLF upper"},
        {{"LF1=0.03"}, "band rule 3 failed: 0 < LF lower <= 0.5 and LF lower >= VLF upper"},
        {{"LF2=0.03"}, "band rule 4 failed: 0 < LF upper <= 0.5 and LF upper >= LF lower"},
        {{"HF1=0.1"}, "band rule 5 failed: 0 < HF lower <= 0.5 and HF lower >= LF upper"},
        {{"HF2=0.12"}, "band rule 6 failed: 0 < HF upper <= 0.5 and HF upper >= HF lower"},
        // A valid change together with a broken one stores neither.
        {{"Lamda=100", "LF1=0.01"}, "band rule 3 failed"},
        {{"LF2=abc"}, "LF2 = abc: Please enter a number between 0 and 0.5."},
        {{"Lamda=1.5"}, "Lamda = 1.5: Lamda must be an integer between 1 and 500."},
        {{"RS=2"}, "RS is not a saved setting"},
        {{"Bogus=1"}, "unknown setting \"Bogus\""},
        {{"LF1"}, "--set takes KEY=VALUE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"settings", "--set"};
        args.insert(args.end(), c.sets.begin(), c.sets.end());
        const ProcessResult run = Cli(args);
        EXPECT_TRUE(OneLineError(run)) << c.sets[0];
        EXPECT_EQ(run.err.rfind("vireon-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in " << run.err;
        EXPECT_EQ(run.out, "") << c.sets[0];
        EXPECT_EQ(Json({"settings", "--json"}), before) << c.sets[0] << " changed the stored settings";
    }
}

TEST_F(CliDatabaseTest, ShowGivesTheSixtyHrvValuesOfAProcessedRecording) {
    const int user = AddUser("P-1", "anna@example.org");
    const int serial = StoreSample(database_, "P-1");
    ASSERT_GT(serial, 0);
    EXPECT_TRUE(fs::exists(kSample)) << "the user's own file is kept";

    const json records = Json({"records", "--user", "P-1", "--json"});
    ASSERT_EQ(records["records"].size(), 1u);
    EXPECT_EQ(records["records"][0]["serialno"], serial);
    EXPECT_EQ(records["records"][0]["patientno"], user);

    const json shown = Json({"show", std::to_string(serial), "--json"});
    EXPECT_EQ(shown["record"]["serialno"], serial);
    EXPECT_EQ(shown["record"]["patientno"], user);
    EXPECT_EQ(shown["record"]["filename"], records["records"][0]["filename"]);
    EXPECT_GT(shown["record"]["intervalCount"].get<int>(), 0);
    ASSERT_TRUE(shown["hrv"].is_array());
    ASSERT_EQ(shown["hrv"].size(), 60u);
    for (int i = 0; i < 59; ++i) EXPECT_TRUE(shown["hrv"][i].is_number()) << i;
    ASSERT_TRUE(shown["hrv"][59].is_number_integer());
    EXPECT_GT(shown["hrv"][59].get<int>(), 0);
    EXPECT_GT(shown["hrv"][1].get<double>(), 0.0) << "SDNN of a real recording";
    EXPECT_EQ(shown["settings"]["Lamda"], 200);

    const ProcessResult text = Cli({"show", std::to_string(serial)});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("serial      " + std::to_string(serial) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("hrv[59] " + std::to_string(shown["hrv"][59].get<int>()) + "\n"), std::string::npos);
}

TEST_F(CliDatabaseTest, ExportThenImportMatchesUsersAndCopiesRecords) {
    const fs::path other = folder_.Path() / "other.db";
    const fs::path exported = folder_.Path() / "exported.db";
    AddUser("P-1", "anna@example.org");
    AddUser("P-2", "ben@example.org");
    ASSERT_GT(StoreSample(database_, "P-1"), 0);
    ASSERT_GT(StoreSample(database_, "P-2"), 0);
    const json sourceRecords = Json({"records", "--user", "P-1", "--json"})["records"];

    const ProcessResult exportRun = Cli({"export-db", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err;
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(JsonOn(exported, {"users", "--json"})["users"].size(), 2u);

    const int otherP1 = AddUserOn(other, "P-1", "anna@example.org");
    AddUserOn(other, "P-3", "cleo@example.org");
    const json imported = JsonOn(other, {"import-db", exported.string(), "--json"});
    EXPECT_EQ(imported["usersMatched"], 1);
    EXPECT_EQ(imported["usersAdded"], 1);
    EXPECT_EQ(imported["recordsCopied"], 2);
    EXPECT_EQ(imported["recordsFailed"], 0);

    EXPECT_EQ(JsonOn(other, {"users", "--json"})["users"].size(), 3u);
    const json copied = JsonOn(other, {"records", "--user", "P-1", "--json"});
    EXPECT_EQ(copied["user"]["serialno"], otherP1) << "the matched user keeps its serial";
    ASSERT_EQ(copied["records"].size(), 1u);
    EXPECT_EQ(copied["records"][0]["patientno"], otherP1);
    for (const char* key : {"filename", "date", "time", "hr", "st", "sdnn"})
        EXPECT_EQ(copied["records"][0][key], sourceRecords[0][key]) << key;
    EXPECT_EQ(JsonOn(other, {"records", "--user", "P-2", "--json"})["records"].size(), 1u);
    EXPECT_TRUE(JsonOn(other, {"records", "--user", "P-3", "--json"})["records"].empty());
}

TEST_F(CliDatabaseTest, UserDbWritesTheUsersFileInsideTheDataDirectory) {
    AddUser("P-1", "anna@example.org");
    AddUser("P-2", "ben@example.org");
    ASSERT_GT(StoreSample(database_, "P-1"), 0);
    ASSERT_GT(StoreSample(database_, "P-2"), 0);

    const ProcessResult run = Cli({"user-db", "P-1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    ASSERT_EQ(run.out.back(), '\n');
    const fs::path made = run.out.substr(0, run.out.size() - 1);
    EXPECT_EQ(made.parent_path(), home_) << made;
    EXPECT_EQ(made.filename().string().rfind("anna#example.org-", 0), 0u) << made;
    EXPECT_EQ(made.extension(), ".db");
    ASSERT_TRUE(fs::is_regular_file(made));

    const json users = JsonOn(made, {"users", "--json"});
    ASSERT_EQ(users["users"].size(), 1u) << "the file keeps only its user";
    EXPECT_EQ(users["users"][0]["id"], "P-1");
    EXPECT_EQ(JsonOn(made, {"records", "--user", "P-1", "--json"})["records"].size(), 1u);
}

TEST_F(CliDatabaseTest, BadInputGivesOneLineErrorAndNonZeroExit) {
    AddUser("P-1", "anna@example.org");
    struct Case {
        std::vector<std::string> args;
        std::string error;  // the whole line when not empty
    };
    const Case cases[] = {
        {{"show", "99999"}, "vireon-cli: no recording with the serial number 99999\n"},
        {{"show", "99999", "--json"}, "vireon-cli: no recording with the serial number 99999\n"},
        {{"records", "--user", "NOBODY"}, "vireon-cli: no user with the ID \"NOBODY\"\n"},
        {{"user-db", "NOBODY"}, "vireon-cli: no user with the ID \"NOBODY\"\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Cli(c.args);
        EXPECT_TRUE(OneLineError(run)) << c.args[0] << " " << c.args[1];
        if (!c.error.empty()) {
            EXPECT_EQ(run.err, c.error);
        }
        EXPECT_EQ(run.out, "") << c.args[0];
    }
    EXPECT_TRUE(Json({"records", "--user", "P-1", "--json"})["records"].empty());
}

// Files that cannot be read: the reporter names the cause first, then the command's
// own error line closes standard error.
TEST_F(CliDatabaseTest, MissingFilesAreNamedAndNothingIsStored) {
    AddUser("P-1", "anna@example.org");
    const std::string recording = (folder_.Path() / "missing-recording").string();
    const std::string database = (folder_.Path() / "missing.db").string();
    struct Case {
        std::vector<std::string> args;
        std::string lastLine;
    };
    const Case cases[] = {
        {{"process", recording, "--user", "P-1"}, "vireon-cli: no recording was stored\n"},
        {{"import-db", database}, "vireon-cli: nothing was imported from " + database + "\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Cli(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args[0];
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.out, "") << c.args[0];
        ASSERT_GE(run.err.size(), c.lastLine.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - c.lastLine.size()), c.lastLine) << run.err;
    }
    EXPECT_FALSE(fs::exists(database)) << "import-db does not create its source";
    EXPECT_NE(Cli({"process", recording, "--user", "P-1"}).err.find("\"" + recording + "\" was not stored"),
              std::string::npos);
    EXPECT_TRUE(Json({"records", "--user", "P-1", "--json"})["records"].empty());
    EXPECT_EQ(Json({"users", "--json"})["users"].size(), 1u);
}

}  // namespace
}  // namespace vireon::test
