// vireon-cli process and analyze, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/pipeline/CliRunSupport.h"
#include "tools/ecg-synth/SynthFiles.h"

namespace vireon::test {
namespace {

// vireon-cli runs with the test's database; TMPDIR points into the test folder so
// the private temporary folder can be watched.
using CliPipelineTest = CliRunTest;

// A synthetic recording of 2 November 2023, 18:45.
synth::SynthOptions EveningRecording(uint64_t seed) {
    // Only the seed differs between calls; the date and time set here come back as the stored name
    // 20231102_1845_NN and as the analyze texts 2023/11/02 and 18:45.
    synth::SynthOptions o;
    o.seed = seed;
    o.year = 2023;
    o.month = 11;
    o.day = 2;
    o.hour = 18;
    o.minute = 45;
    return o;
}

// Two recordings go through one process run with two jobs; the test checks one output line per
// stored record, then that the CLI leaves both raw files and its temporary and data folders as
// they were.
TEST_F(CliPipelineTest, ProcessStoresForTheUserAndLeavesTheFilesAlone) {
    const fs::path a = Synth("first", EveningRecording(1));
    const fs::path b = Synth("second", EveningRecording(2));
    // The bytes of the first file are taken before the run, so that any rewrite by the CLI shows
    // up in the comparison after it.
    const auto bytesA = FileBytes(a);
    const ProcessResult run = Cli({"process", a.string(), b.string(), "--user", "P-1", "--jobs", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // Stored returns records in serial order, so the loop below needs the output lines in that
    // same order, even though two jobs run.
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    std::istringstream lines(run.out);
    std::string line;
    for (const StoredRecord& r : stored) {
        ASSERT_TRUE(std::getline(lines, line));
        char expected[160];
        // The expected line prints hrv value 1 with one decimal under the SDNN label and value 15
        // with two decimals under LF/HF; a line longer than the 160-byte buffer would be cut off
        // and then fail the comparison.
        std::snprintf(expected, sizeof expected, "%d  %s  hr %s  SDNN %.1f ms  LF/HF %.2f",
                      r.summary.serialno, r.summary.filename.c_str(), r.summary.hr.c_str(),
                      static_cast<double>(r.fields.hrv.value[1]),
                      static_cast<double>(r.fields.hrv.value[15]));
        EXPECT_EQ(line, expected);
    }
    // After one line per stored record, nothing more may be printed.
    EXPECT_FALSE(std::getline(lines, line));
    // The second record in serial order gets the suffix 02 after the shared date and time.
    EXPECT_EQ(stored[1].summary.filename, "20231102_1845_02");
    EXPECT_EQ(FileBytes(a), bytesA);
    EXPECT_TRUE(fs::exists(b));
    // TMPDIR points at this folder, so zero entries means the CLI removed its private temporary
    // folder; FilesIn also gives 0 when the folder does not exist.
    EXPECT_EQ(FilesIn(dir_.Path() / "tmp"), 0u) << "the private folder is removed";
    EXPECT_EQ(FilesIn(dir_.Path() / "home"), 0u) << "nothing is left in the data directory";
}

// Each case must end with a non-zero exit, and nothing may be stored; only a case with a non-empty
// message also has its standard error compared exactly.
TEST_F(CliPipelineTest, ProcessRefusesBadInputWithAOneLineError) {
    const fs::path a = Synth("first", EveningRecording(3));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The cases are an unknown user ID, a job count of zero and a command with no files.
    const Case cases[] = {
        {{"process", a.string(), "--user", "NOBODY"}, "vireon-cli: no user with the ID \"NOBODY\"\n"},
        {{"process", a.string(), "--user", "P-1", "--jobs", "0"}, ""},
        {{"process", "--user", "P-1"}, ""},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Cli(c.args);
        EXPECT_NE(run.exitCode, 0) << ::testing::PrintToString(c.args);
        if (!c.message.empty()) {
            EXPECT_EQ(run.err, c.message);
        }
    }
    // This is checked once, after all the cases, so no refused run may store anything.
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(fs::exists(a));
}

// A 100-sample file is refused as too short while the good file after it is still stored; the run
// exits non-zero and names both the bad file and the count of failures.
TEST_F(CliPipelineTest, ProcessStoresTheGoodFilesAndNamesTheOthers) {
    synth::SynthOptions tiny = EveningRecording(5);
    tiny.samples = 100;
    const fs::path good = Synth("good", EveningRecording(4));
    const fs::path bad = Synth("bad", tiny);
    // The bad file comes first, so the good one is handled after a failure.
    const ProcessResult run = Cli({"process", bad.string(), good.string(), "--user", "P-1"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("\"" + bad.string() + "\" was not stored: it is too short"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vireon-cli: 1 of 2 recordings were not stored"), std::string::npos) << run.err;
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // The good file is the second argument and is expected with suffix 02, even though it is the
    // only record stored.
    EXPECT_EQ(stored[0].summary.filename, "20231102_1845_02");
    EXPECT_TRUE(fs::exists(bad));
}

// The JSON of analyze is compared with ComputeReference run on the same file with the same
// settings as the command-line flags.
TEST_F(CliPipelineTest, AnalyzeGivesThePipelineResultsWithTheSettingsFlags) {
    synth::SynthOptions o = EveningRecording(6);
    // Traced through ComputeReference: 75001 words give 150002 output samples, so offset = 150002
    // % 75000 = 2 and length = 150000, which are the values checked below.
    o.samples = 75001;  // two blocks and two samples
    o.prematureProbability = 0.04;
    o.stLevel = 695;
    o.scaleCode = 0;
    const fs::path raw = Synth("rec", o);
    AnalysisConfig config = DefaultAnalysisConfig();
    // These must match the --method, --lamda and --arorder flags below, or the reference and the
    // CLI would analyse with different settings.
    config.Method = 2;
    config.Lamda = 150;
    config.AROrder = 10;
    const Reference ref = ComputeReference(raw, config);

    const ProcessResult run =
        Cli({"analyze", raw.string(), "--json", "--method", "2", "--lamda", "150", "--arorder", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (const char* key : {"header", "inputWords", "beats", "offset", "length", "firstBeat", "intervals",
                            "types", "texts", "hrv", "trend", "spectra"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["inputWords"], 75001);
    EXPECT_EQ(j["offset"], 2);
    EXPECT_EQ(j["length"], 150000);
    EXPECT_EQ(j["firstBeat"], ref.firstBeat);
    EXPECT_EQ(j["intervals"].get<std::vector<int32_t>>(), ref.intervals);
    EXPECT_EQ(j["types"].get<std::vector<int32_t>>(), ref.types);
    EXPECT_EQ(j["texts"]["filename"], "20231102_1845_01");
    EXPECT_EQ(j["texts"]["st"], "0.61");
    EXPECT_EQ(j["texts"]["date"], "2023/11/02");
    EXPECT_EQ(j["texts"]["time"], "18:45");
    // The hrv array holds 59 float values followed by the count N as an integer at index 59.
    ASSERT_EQ(j["hrv"].size(), 60u);
    ASSERT_GT(ref.hrv.N, 0);
    // Exact float equality, so the JSON output must carry each value without rounding.
    for (int i = 0; i < 59; ++i) EXPECT_EQ(j["hrv"][i].get<float>(), ref.hrv.value[i]) << i;
    EXPECT_TRUE(j["hrv"][59].is_number_integer());
    EXPECT_EQ(j["hrv"][59], ref.hrv.N);
    EXPECT_EQ(j["trend"].get<std::vector<int32_t>>(), ref.trend);
    std::vector<float> psd;
    // The four spectra are joined in the same order ComputeReference uses, each cut to N/2 values,
    // so the joined list equals ref.psd.
    for (const char* s : {"fftRaw", "arRaw", "fftDetrended", "arDetrended"}) {
        const auto part = j["spectra"][s].get<std::vector<float>>();
        EXPECT_EQ(part.size(), static_cast<size_t>(ref.hrv.N / 2)) << s;
        psd.insert(psd.end(), part.begin(), part.end());
    }
    EXPECT_EQ(psd, ref.psd);
    // Beat positions here are not shifted by the offset; counting only those strictly between 2
    // and 150002 repeats the reference's window filter, and n beats in the window give n - 1
    // intervals, hence the + 1.
    size_t beatsInside = 0;
    for (const auto& beat : j["beats"]) {
        ASSERT_EQ(beat.size(), 2u);
        const int p = beat[0].get<int>();
        beatsInside += (p > 2 && p < 150002) ? 1 : 0;
    }
    EXPECT_EQ(beatsInside, ref.intervals.size() + 1);

    // A method of 5 must be refused.
    const ProcessResult bad = Cli({"analyze", raw.string(), "--method", "5"});
    EXPECT_NE(bad.exitCode, 0);
}

}  // namespace
}  // namespace vireon::test
