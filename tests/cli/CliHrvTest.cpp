// vireon-cli hrv on RR text files: lines that are not an interval in samples are
// refused with the file and the line named; sound files are analysed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace vireon::test {
namespace {

using nlohmann::json;

class CliHrvTest : public CliTest {
protected:
    // 200 lines of 200 to 210 samples (800 to 840 ms), every ninth not normal.
    static std::vector<std::string> SoundLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            const int samples = 200 + (i * 7) % 11;
            lines.push_back(std::to_string(i % 9 == 4 ? -samples : samples));
        }
        return lines;
    }

    fs::path WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
        const fs::path file = folder_.Path() / name;
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
        return file;
    }
};

TEST_F(CliHrvTest, ALineThatIsNotAnIntervalIsRefusedNamingTheLine) {
    struct Case {
        const char* name;
        std::string line;
        std::string message;  // after "<file> line 7: "
    };
    const std::string range = " is outside 1 to 75000 samples (negative for a non-normal interval)";
    const Case cases[] = {
        {"zero", "0", "interval 0" + range},
        {"negative zero", "-0", "interval -0" + range},
        {"zeros", "  000\r", "interval 000" + range},
        {"one past the range", "75001", "interval 75001" + range},
        {"negative past the range", "-75001", "interval -75001" + range},
        {"largest 32-bit", "2147483647", "interval 2147483647" + range},
        {"most negative 32-bit", "-2147483648", "interval -2147483648" + range},
        {"past 64 bits", "99999999999999999999999", "interval 99999999999999999999999" + range},
        {"text", "beat", "not a whole number of samples: beat"},
        {"fraction", "812.5", "not a whole number of samples: 812.5"},
        {"exponent", "2e2", "not a whole number of samples: 2e2"},
        {"two numbers", "200 210", "not a whole number of samples: 200 210"},
        {"sign only", "-", "not a whole number of samples: -"},
        {"long text", std::string(100, 'x'),
         "not a whole number of samples: " + std::string(40, 'x') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = SoundLines();
        lines[4] = "";  // blank lines are skipped but counted
        lines[6] = c.line;
        const fs::path file = WriteLines("rr.txt", lines);
        const ProcessResult run = Cli({"hrv", file.string(), "--json"});
        EXPECT_TRUE(OneLineError(run));
        EXPECT_EQ(run.err, "vireon-cli: " + file.string() + " line 7: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliHrvTest, IntervalsAtTheEndsOfTheRangeAreAnalysed) {
    std::vector<std::string> plain = SoundLines();
    std::vector<std::string> written = plain;
    written[10] = " +" + written[10] + " \t\r";
    written.insert(written.begin() + 20, "");
    const json base = Json({"hrv", WriteLines("plain.txt", plain).string(), "--json"});
    const json same = Json({"hrv", WriteLines("written.txt", written).string(), "--json"});
    EXPECT_EQ(same, base) << "signs, blanks and blank lines change nothing";
    ASSERT_EQ(base["hrv"].size(), 60u);
    EXPECT_GT(base["hrv"][59].get<int>(), 50);

    for (const std::string edge : {"1", "75000", "-1", "-75000"}) {
        SCOPED_TRACE(edge);
        std::vector<std::string> lines = plain;
        lines[40] = edge;
        const json out = Json({"hrv", WriteLines("edge.txt", lines).string(), "--json"});
        ASSERT_EQ(out["hrv"].size(), 60u);
        for (size_t i = 0; i < 59; ++i) {
            ASSERT_TRUE(out["hrv"][i].is_number()) << i << " " << out["hrv"][i].dump();
            EXPECT_TRUE(std::isfinite(out["hrv"][i].get<double>())) << i;
        }
        EXPECT_EQ(out["trend"].size(), 200u);
    }
}

TEST_F(CliHrvTest, SettingsFlagsFollowTheSettingsRules) {
    const fs::path file = WriteLines("rr.txt", SoundLines());
    struct Case {
        std::vector<std::string> flags;
        std::string message;  // after "vireon-cli: "
    };
    const Case cases[] = {
        {{"--method", "3"}, "--method must be 0, 1 or 2"},
        {{"--method", "-1"}, "--method must be 0, 1 or 2"},
        {{"--lamda", "0"}, "--lamda must be from 1 to 500"},
        {{"--lamda", "501"}, "--lamda must be from 1 to 500"},
        {{"--arorder", "100"}, "--arorder must be from 1 to 99"},
        {{"--bands", "0.1,0.2"}, "--bands needs six numbers from 0 to 0.5: VLF1,VLF2,LF1,LF2,HF1,HF2"},
        {{"--bands", "0,0.04,0.04,0.15,0.15,0.6"},
         "--bands needs six numbers from 0 to 0.5: VLF1,VLF2,LF1,LF2,HF1,HF2"},
        // Each number in range, the bands out of order: the dialog's band rules.
        {{"--bands", "0.05,0.04,0.04,0.15,0.15,0.4"},
         "--bands: band rule 1 failed: 0 <= VLF lower <= 0.5 and VLF lower <= VLF upper (VLF 0.05~0.04, LF "
         "0.04~0.15, HF 0.15~0.4)"},
        {{"--bands", "0.0033,0.04,0.04,0.15,0.1,0.4"},
         "--bands: band rule 5 failed: 0 < HF lower <= 0.5 and HF lower >= LF upper (VLF 0.0033~0.04, LF "
         "0.04~0.15, HF 0.1~0.4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"hrv", file.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const ProcessResult run = Cli(args);
        EXPECT_TRUE(OneLineError(run));
        EXPECT_EQ(run.err, "vireon-cli: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }

    // The ends of every range are accepted.
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{"--method", "0", "--lamda", "1", "--arorder", "1"},
          std::vector<std::string>{"--method", "2", "--lamda", "500", "--arorder", "99"},
          std::vector<std::string>{"--bands", "0,0.5,0.5,0.5,0.5,0.5"}}) {
        std::vector<std::string> args = {"hrv", file.string(), "--json"};
        args.insert(args.end(), flags.begin(), flags.end());
        const ProcessResult run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << flags[0] << ": " << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliHrvTest, TextOutputListsTheSixtyValuesByNameThenTheTrendLength) {
    const fs::path file = WriteLines("rr.txt", SoundLines());
    const json values = Json({"hrv", file.string(), "--json"});
    const ProcessResult run = Cli({"hrv", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    std::stringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 61u);

    // Index right-aligned in two columns, the name left-aligned in twenty, the value as %g.
    const std::pair<int, std::string> named[] = {{0, "Mean"},
                                                 {7, "SD1/SD2"},
                                                 {15, "FFT LF/HF"},
                                                 {23, "reserved"},
                                                 {38, "FFT LF/HF detrend"},
                                                 {46, "longest NN"},
                                                 {48, "Mean"},
                                                 {58, "spectrum maximum"},
                                                 {59, "N"}};
    for (const auto& [index, name] : named) {
        char head[32];
        std::snprintf(head, sizeof head, "%2d %-20s ", index, name.c_str());
        EXPECT_EQ(lines[index].rfind(head, 0), 0u) << lines[index];
    }
    for (int i = 0; i < 60; ++i) {
        char value[32];
        if (i == 59)
            std::snprintf(value, sizeof value, "%d", values["hrv"][i].get<int>());
        else
            std::snprintf(value, sizeof value, "%g", values["hrv"][i].get<double>());
        EXPECT_EQ(lines[i].substr(24), value) << lines[i];
    }
    EXPECT_EQ(lines[60], "trend: " + std::to_string(values["trend"].size()) + " values");
}

TEST_F(CliHrvTest, AMissingFileIsNamed) {
    const fs::path missing = folder_.Path() / "none.txt";
    const ProcessResult run = Cli({"hrv", missing.string()});
    EXPECT_TRUE(OneLineError(run));
    EXPECT_EQ(run.err, "vireon-cli: cannot open " + missing.string() + "\n");
}

}  // namespace
}  // namespace vireon::test
