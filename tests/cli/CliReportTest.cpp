// vireon-cli report and pictures on recordings stored from the real samples: the
// PDF has two pages per recording and renders, the pictures are named and sized,
// and refusals (unknown recording, missing folder, no vireon-render) are one line.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/PdfPages.h"
#include "tests/support/SampleRecordings.h"

namespace vireon::test {
namespace {

class CliReportTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        AddUser("R-1", "report@example.org");
        std::vector<std::string> args = {"process"};
        for (const fs::path& file : SampleRecordings(VIREON_SAMPLES)) args.push_back(file.string());
        args.insert(args.end(), {"--user", "R-1"});
        const ProcessResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json records = Json({"records", "--user", "R-1", "--json"});
        for (const auto& record : records["records"]) {
            serials_.push_back(std::to_string(record["serialno"].get<int>()));
            filenames_.push_back(record["filename"].get<std::string>());
        }
        ASSERT_EQ(serials_.size(), SampleRecordings(VIREON_SAMPLES).size());
    }
    fs::path Out(const std::string& name) const { return folder_.Path() / name; }

    std::vector<std::string> serials_;
    std::vector<std::string> filenames_;
};

TEST_F(CliReportTest, ReportWritesTwoRenderablePagesPerRecording) {
    const fs::path pdf = Out("report.pdf");
    std::vector<std::string> args = {"report"};
    args.insert(args.end(), serials_.begin(), serials_.end());
    args.insert(args.end(), {"--pdf", pdf.string()});
    const ProcessResult run = Cli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pdf.string() + "\n");
    const int pages = static_cast<int>(2 * serials_.size());
    EXPECT_EQ(PdfPageCount(pdf), pages);
    fs::create_directories(Out("pages"));
    EXPECT_EQ(RenderPdfPages(pdf, Out("pages")).size(), static_cast<size_t>(pages));

    // One recording, twice: the pages follow the order given.
    const ProcessResult again = Cli({"report", serials_[1], serials_[1], "--pdf", pdf.string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(PdfPageCount(pdf), 4);
}

TEST_F(CliReportTest, PicturesWritesTwoJpegsPerRecordingIntoTheFolder) {
    fs::create_directories(Out("pictures"));
    const ProcessResult run = Cli({"pictures", serials_[0], serials_[2], "--dir", Out("pictures").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> names = {
        "1-HRV-" + filenames_[0] + ".jpg", "1-ECG-" + filenames_[0] + ".jpg",
        "2-HRV-" + filenames_[2] + ".jpg", "2-ECG-" + filenames_[2] + ".jpg"};
    std::string expected;
    for (const std::string& name : names) expected += (Out("pictures") / name).string() + "\n";
    EXPECT_EQ(run.out, expected);
    for (const std::string& name : names) {
        const std::string jpeg = FileText(Out("pictures") / name);
        // A JPEG (SOI marker) of 600 x 800 pixels (the SOF0 frame header).
        ASSERT_GT(jpeg.size(), 1000u) << name;
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        const size_t frame = jpeg.find("\xFF\xC0");
        ASSERT_NE(frame, std::string::npos) << name;
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(jpeg[frame + i]); };
        EXPECT_EQ(byte(5) * 256 + byte(6), 800) << name;
        EXPECT_EQ(byte(7) * 256 + byte(8), 600) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Out("pictures")), fs::directory_iterator()), 4);
}

TEST_F(CliReportTest, RefusalsAreOneLineAndWriteNothing) {
    fs::create_directories(Out("pictures"));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"report", "99999", "--pdf", Out("r.pdf").string()},
         "vireon-cli: no recording with the serial number 99999\n"},
        {{"report", serials_[0], "--pdf", Out("none/r.pdf").string()},
         "vireon-cli: the folder " + Out("none").string() + " does not exist\n"},
        {{"pictures", serials_[0], "--dir", Out("none").string()},
         "vireon-cli: the folder " + Out("none").string() + " does not exist\n"},
        {{"pictures", serials_[0], "99999", "--dir", Out("pictures").string()},
         "vireon-cli: no recording with the serial number 99999\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Cli(c.args);
        EXPECT_TRUE(OneLineError(run)) << c.args[0];
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.error);
    }
    EXPECT_FALSE(fs::exists(Out("r.pdf")));
    EXPECT_TRUE(fs::is_empty(Out("pictures")));

    // A database that is not there is not made.
    const ProcessResult missing = CliOn(Out("no.db"), {"report", "1", "--pdf", Out("r.pdf").string()});
    EXPECT_TRUE(OneLineError(missing));
    EXPECT_EQ(missing.err, "vireon-cli: the database " + Out("no.db").string() + " does not exist\n");
    EXPECT_FALSE(fs::exists(Out("no.db")));
}

TEST_F(CliReportTest, WithoutVireonRenderTheCommandSaysWhereItLooked) {
    // vireon-cli alone in a folder of its own: neither beside it nor in ../libexec/vireon.
    const fs::path bin = Out("alone/bin");
    fs::create_directories(bin);
    fs::copy_file(VIREON_CLI, bin / "vireon-cli");
    ::chmod((bin / "vireon-cli").c_str(), 0700);
    const ProcessResult run = RunProgram({(bin / "vireon-cli").string(), "--db", database_.string(), "report",
                                          serials_[0], "--pdf", Out("r.pdf").string()},
                                         Environment(), std::chrono::seconds(30));
    EXPECT_TRUE(OneLineError(run));
    EXPECT_EQ(run.err, "vireon-cli: vireon-render is missing (looked for " +
                           (bin / "vireon-render").string() + " and " +
                           (Out("alone") / "libexec/vireon/vireon-render").string() +
                           "); it draws the report pages\n");
    EXPECT_FALSE(fs::exists(Out("r.pdf")));

    // Installed under libexec/vireon it is found.
    fs::create_directories(Out("alone/libexec/vireon"));
    fs::copy_file(VIREON_RENDER, Out("alone/libexec/vireon/vireon-render"));
    ::chmod(Out("alone/libexec/vireon/vireon-render").c_str(), 0700);
    const ProcessResult found = RunProgram({(bin / "vireon-cli").string(), "--db", database_.string(),
                                            "report", serials_[0], "--pdf", Out("r.pdf").string()},
                                           Environment(), std::chrono::seconds(60));
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(PdfPageCount(Out("r.pdf")), 2);
}

}  // namespace
}  // namespace vireon::test
