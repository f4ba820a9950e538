// The RR-interval text files: one per chosen record with intervals, numbered by the
// record's place among the chosen ones, every interval in ms on a CRLF line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/exports/ExportsTestSupport.h"
#include "vireon/common/Reporter.h"
#include "vireon/exports/IntervalExport.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> FileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(IntervalFileTextTest, EveryIntervalInMillisecondsOnItsOwnLine) {
    const struct {
        std::vector<int32_t> intervals;
        const char* text;
    } cases[] = {
        {{200, -210}, "800\r\n840\r\n"},
        {{}, ""},
        {{0, 1, -1}, "0\r\n4\r\n4\r\n"},
        {{INT32_MIN, INT32_MAX}, "8589934592\r\n8589934588\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntervalFileText(c.intervals), c.text);
}

class IntervalExportTest : public ::testing::Test {
protected:
    ExportDatabase db_;
    TempFolder out_{"vireon-rri"};
    CollectingReporter reporter_;
};

TEST_F(IntervalExportTest, OneFilePerRecordWithIntervalsNumberedByItsPlace) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    const int32_t first = db_.AddRecord(ann.serialno, "20240305_0912_01", {}, {200, -210});
    const int32_t none = db_.AddRecord(ann.serialno, "20240305_0915_02");
    const int32_t third = db_.AddRecord(ann.serialno, "../../escape", {}, {250, 251, -3});

    std::vector<int> percents;
    std::vector<fs::path> written;
    const std::vector<int32_t> chosen = {first, none, third};
    ASSERT_TRUE(ExportIntervals(
        db_.Path(), chosen, out_.Path(), reporter_, [&](int p) { percents.push_back(p); }, &written));
    EXPECT_TRUE(reporter_.Empty());
    EXPECT_EQ(percents, (std::vector<int>{1, 33, 66, 100}));
    EXPECT_EQ(FileNames(out_.Path()),
              (std::set<std::string>{"1-RRI-20240305_0912_01.txt", "3-RRI-_._.._escape.txt"}));
    EXPECT_EQ(FileText(out_ / "1-RRI-20240305_0912_01.txt"), "800\r\n840\r\n");
    EXPECT_EQ(FileText(out_ / "3-RRI-_._.._escape.txt"), "1000\r\n1004\r\n12\r\n");
    EXPECT_EQ(written,
              (std::vector<fs::path>{out_ / "1-RRI-20240305_0912_01.txt", out_ / "3-RRI-_._.._escape.txt"}));
}

TEST_F(IntervalExportTest, AnUnknownRecordOrAFolderThatCannotBeWrittenIsReported) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    const int32_t stored = db_.AddRecord(ann.serialno, "rec", {}, {200});

    const std::vector<int32_t> unknown = {stored + 100};
    EXPECT_FALSE(ExportIntervals(db_.Path(), unknown, out_.Path(), reporter_));
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].caption, "Export");
    EXPECT_NE(reporter_.Entries()[0].text.find(std::to_string(stored + 100)), std::string::npos);

    reporter_.Clear();
    const fs::path missing = out_ / "missing";
    const std::vector<int32_t> chosen = {stored};
    EXPECT_FALSE(ExportIntervals(db_.Path(), chosen, missing, reporter_));
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].text.rfind(
                  "Could not write the intervals file " + (missing / "1-RRI-rec.txt").string(), 0),
              0u)
        << reporter_.Entries()[0].text;
    EXPECT_TRUE(FileNames(out_.Path()).empty());
}

}  // namespace
}  // namespace vireon::test
