// vireon-cli process and analyze on files that are not sound raw recordings:
// each is refused with a clear message, nothing is stored and the file is left
// exactly as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/pipeline/CliRunSupport.h"
#include "tools/ecg-synth/SynthFiles.h"
#include "vireon/record/RawRecordFile.h"

namespace vireon::test {
namespace {

// A synthetic recording of 29 February 2024, 23:59: the last minute of a leap day.
synth::SynthOptions LeapDayRecording(uint64_t seed) {
    synth::SynthOptions o;
    o.seed = seed;
    o.year = 2024;
    o.month = 2;
    o.day = 29;
    o.hour = 23;
    o.minute = 59;
    return o;
}

void WriteBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces float word `word` of a file.
void SetWord(const fs::path& file, size_t word, float v) {
    std::vector<unsigned char> bytes = FileBytes(file);
    ASSERT_LE(4 * (word + 1), bytes.size());
    std::memcpy(bytes.data() + 4 * word, &v, 4);
    WriteBytes(file, bytes);
}

// What is left to compare of a file after a run: kind, size, time and bytes
// (the bytes only of small regular files).
struct FileState {
    mode_t type = 0;
    off_t size = 0;
    timespec modified{};
    std::vector<unsigned char> bytes;
    bool operator==(const FileState& o) const {
        return type == o.type && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
    }
};

FileState StateOf(const fs::path& file) {
    FileState s;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return s;
    s.type = st.st_mode & S_IFMT;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) s.bytes = FileBytes(file);
    return s;
}

struct BadFile {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string reason;  // what both commands say after the file name
};

TEST_F(CliRunTest, FilesThatAreNotRawRecordingsAreRefusedAndLeftAsTheyWere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto header = [](const fs::path& p) {
        WriteSynth(p, LeapDayRecording(2));
        fs::resize_file(p, 48);
    };
    const auto sample = [](float v) {
        return [v](const fs::path& p) {
            WriteSynth(p, LeapDayRecording(3));
            SetWord(p, 12 + 20000, v);
        };
    };
    const std::vector<BadFile> cases = {
        {"empty", [](const fs::path& p) { WriteBytes(p, {}); }, "is too short for one five-minute block"},
        {"one byte", [](const fs::path& p) { WriteBytes(p, {0x42}); },
         "is too short for one five-minute block"},
        {"header only", header, "is too short"},
        {"NaN sample", sample(nan),
         "is not a raw recording (value 20013 of the file is nan, not a whole number from 0 to 4095)"},
        {"fractional sample", sample(1838.25f),
         "is not a raw recording (value 20013 of the file is 1838.25, not a whole number from 0 to 4095)"},
        {"sample 4096", sample(4096.0f),
         "is not a raw recording (value 20013 of the file is 4096, not a whole number from 0 to 4095)"},
        {"text file",
         [](const fs::path& p) {
             std::ofstream(p)
                 << "# Vireon\n\nVireon is a Linux desktop application for a handheld ECG recorder.\n";
         },
         "is not a raw recording (value 1 of the file is 1.61788679e+25, not a whole number from 0 to 4095)"},
        {"implausible date",
         [](const fs::path& p) {
             WriteSynth(p, LeapDayRecording(4));
             SetWord(p, 2, 13.0f);  // month 13
         },
         "is not a raw recording (its date 2024/13/29 23:59 is not a date and time of 2000 to 2099)"},
        {"200 MB of zeros",
         [](const fs::path& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::ftruncate(fd, off_t{200} << 20), 0);  // sparse: nothing is written
             ::close(fd);
         },
         "is longer than one hour (52428752 samples, at most 450000)"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Raw(c.name);
        c.make(file);
        const FileState before = StateOf(file);

        const ProcessResult process =
            Cli({"process", file.string(), "--user", "P-1"}, std::chrono::seconds(30));
        EXPECT_NE(process.exitCode, 0);
        // The header-only file has its sample count added to the reason.
        EXPECT_NE(process.err.find("Attention: The recording \"" + file.string() + "\" was not stored: it " +
                                   c.reason),
                  std::string::npos)
            << process.err;
        EXPECT_NE(process.err.find("vireon-cli: no recording was stored\n"), std::string::npos)
            << process.err;
        EXPECT_TRUE(Stored().empty());

        const ProcessResult analyze = Cli({"analyze", file.string(), "--json"}, std::chrono::seconds(30));
        EXPECT_EQ(analyze.out, "");
        const std::string expected = c.name == "header only" ? "is too short: it holds no samples" : c.reason;
        EXPECT_TRUE(FailsWithLine(analyze, "vireon-cli: " + file.string() + " " + expected));

        EXPECT_TRUE(StateOf(file) == before) << "the file is untouched";
    }
    // No run read the 200 MB file into memory: such a run would hold more than
    // 200 MB, while a run that refuses it holds what the program needs to start
    // (about 10 MB, about 110 MB under the sanitizers).
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 160 * 1024) << "kB";
    EXPECT_TRUE(fs::is_empty(dir_.Path() / "tmp"));
}

TEST_F(CliRunTest, TheSampleRecordingsAreAcceptedWithTheirHeaders) {
    struct Sample {
        const char* name;
        double heartRate;
        double sdnn;
    };
    for (const Sample& s : {Sample{"mitdb-100-000", 74, 25}, Sample{"mitdb-105-000", 83, 22},
                            Sample{"mitdb-203-000", 100, 187}}) {
        const ProcessResult run = Cli({"analyze", (fs::path(VIREON_SAMPLES) / s.name).string(), "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json j = nlohmann::json::parse(run.out);
        const nlohmann::json expected = {
            {"scaleCode", 3380.0}, {"month", 1.0},     {"day", 1.0},   {"hour", 8.0},
            {"minute", 0.0},       {"stLevel", 655.0}, {"year", 20.0}, {"heartRate", s.heartRate},
            {"sdnn", s.sdnn}};
        EXPECT_EQ(j["header"], expected) << s.name;
        EXPECT_EQ(j["inputWords"], 37500) << s.name;
        EXPECT_EQ(j["length"], 75000) << s.name;
        EXPECT_GT(j["intervals"].size(), 300u) << s.name;
    }
}

}  // namespace
}  // namespace vireon::test
