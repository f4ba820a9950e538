// The HRV spreadsheet read back from the .xlsx file: the sheet's layout (titles,
// merges, fills, fonts, headers, widths, the text format) and the rows of the
// exported records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/exports/ExportsTestSupport.h"
#include "tests/exports/XlsxReader.h"
#include "vireon/common/Reporter.h"
#include "vireon/exports/HrvSheetLayout.h"
#include "vireon/exports/HrvSpreadsheetExport.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

std::string Fixed2(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(v));
    return text;
}

XlsxSheet ReadBack(const fs::path& file) {
    std::string error;
    std::optional<XlsxSheet> sheet = ReadXlsxSheet(file, error);
    EXPECT_TRUE(sheet) << error;
    return sheet.value_or(XlsxSheet{});
}

// The files of a folder other than `keep`: an export leaves nothing else behind.
std::vector<std::string> OtherFiles(const fs::path& folder, const std::vector<std::string>& keep) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) others.push_back(name);
    }
    return others;
}

TEST(HrvSheetLayoutTest, ColumnsAreNamedAndFilledFromTheirValues) {
    const struct {
        int column;
        const char* name;
        const char* header;
        int hrvIndex;  // -1: not a result value
    } cases[] = {
        {0, "A", "User ID", -1},        {4, "E", "Filename", -1},      {10, "K", "IHB", -1},
        {11, "L", "Mean (ms)", 0},      {18, "S", "SD1/SD2", 7},       {19, "T", "VLF (ms2)", 10},
        {22, "W", "Total (ms2)", 9},    {25, "Z", "LF/HF", 15},        {26, "AA", "VLF (ms2)", 17},
        {29, "AD", "Total (ms2)", 16},  {33, "AH", "Mean (ms)", -1},   {34, "AI", "SDNN (ms)", 24},
        {40, "AO", "SD1/SD2", 30},      {44, "AS", "Total (ms2)", 32}, {51, "AZ", "Total (ms2)", 39},
        {53, "BB", "HF norm (nu)", 44}, {54, "BC", "LF/HF", 45},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SheetColumnName(c.column), c.name) << c.column;
        EXPECT_EQ(SheetColumns()[c.column].header, c.header) << c.name;
        EXPECT_EQ(SheetColumns()[c.column].hrvIndex, c.hrvIndex) << c.name;
    }
    EXPECT_EQ(SheetCellName(53, 7), "BB7");
    EXPECT_EQ(SheetColumns()[33].source, SheetSource::Dashes);
}

class HrvSpreadsheetExportTest : public ::testing::Test {
protected:
    fs::path Target() const { return db_.Folder() / "HRV Information.xlsx"; }

    ExportDatabase db_;
    CollectingReporter reporter_;
};

TEST_F(HrvSpreadsheetExportTest, UsersFollowEachOtherRowByRowWithTheirRecordsNewestFirst) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org", "Female", "1980/05/06");
    const UserRecord empty = db_.AddUser("B02", "nobody@example.org");
    const UserRecord bob = db_.AddUser("C03", "bob@example.org", "Male", "1975/01/31");
    for (int i = 0; i < 3; ++i)
        db_.AddRecord(ann.serialno, "ann_" + std::to_string(i), CountingResult(10.0f * i));
    for (int i = 0; i < 2; ++i)
        db_.AddRecord(bob.serialno, "bob_" + std::to_string(i), CountingResult(100.5f + i));

    std::vector<int> percents;
    const std::vector<UserRecord> users = {ann, empty, bob};
    ASSERT_TRUE(ExportUsersToSpreadsheet(db_.Path(), users, Target(), reporter_,
                                         [&](int p) { percents.push_back(p); }));
    EXPECT_TRUE(reporter_.Empty());
    // trunc(j * (100 / n / m)) + 100 * u / n, for n = 3 users of 3, 0 and 2 records.
    EXPECT_EQ(percents, (std::vector<int>{0, 11, 22, 66, 82}));

    const XlsxSheet sheet = ReadBack(Target());
    ASSERT_EQ(sheet.LastRow(), 7);
    const char* expectedFiles[] = {"ann_2", "ann_1", "ann_0", "bob_1", "bob_0"};
    for (int row = 3; row <= 7; ++row) {
        SCOPED_TRACE(row);
        const bool isAnn = row <= 5;
        const std::string r = std::to_string(row);
        EXPECT_EQ(sheet.Text("A" + r), isAnn ? "A01" : "C03");
        EXPECT_EQ(sheet.Text("B" + r), isAnn ? "ann@example.org" : "bob@example.org");
        EXPECT_EQ(sheet.Text("C" + r), isAnn ? "Female" : "Male");
        EXPECT_EQ(sheet.Text("D" + r), isAnn ? "1980/05/06" : "1975/01/31");
        EXPECT_EQ(sheet.Text("E" + r), expectedFiles[row - 3]);
        EXPECT_EQ(sheet.Text("F" + r), "2024/03/05");
        EXPECT_EQ(sheet.Text("G" + r), "09:12");
        EXPECT_EQ(sheet.Text("H" + r), "72");
        EXPECT_EQ(sheet.Text("I" + r), "0.10");
        EXPECT_EQ(sheet.Text("J" + r), "41");
        EXPECT_EQ(sheet.Text("K" + r), "No");
        EXPECT_EQ(sheet.Text("AH" + r), "---");
    }
    // Row 4 is ann_1: value i is 10 + i. Row 6 is bob_1: value i is 101.5 + i.
    const struct {
        const char* cell;
        std::string text;
    } values[] = {
        {"L4", "10.00"},
        {"S4", "17.00"},
        {"T4", "20"},
        {"W4", "19"},
        {"X4", "23.00"},
        {"AA4", "27"},
        {"AD4", "26"},
        {"AG4", "32.00"},
        {"AI4", "34.00"},
        {"AO4", "40.00"},
        {"AP4", "43"},
        {"AS4", "42"},
        {"AW4", "50"},
        {"AZ4", "49"},
        {"BB4", "54.00"},
        {"BC4", "55.00"},
        {"T6", "111"},
        {"L6", "101.50"},
        {"BC6", Fixed2(146.5f)},
    };
    for (const auto& v : values) EXPECT_EQ(sheet.Text(v.cell), v.text) << v.cell;
    // Every value is text; the merged title cells after the first are blank.
    for (const auto& [name, cell] : sheet.cells)
        EXPECT_TRUE(cell.isText || cell.text.empty()) << name << " holds a number";
}

TEST_F(HrvSpreadsheetExportTest, TheSheetIsLaidOutWithTitlesHeadersFontsFillsAndWidths) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    db_.AddRecord(ann.serialno, "ann_0", CountingResult(1.0f));
    const std::vector<UserRecord> users = {ann};
    ASSERT_TRUE(ExportUsersToSpreadsheet(db_.Path(), users, Target(), reporter_));
    const XlsxSheet sheet = ReadBack(Target());

    EXPECT_EQ(sheet.sheetNames, std::vector<std::string>{"HRV Information"});
    EXPECT_EQ(sheet.title, "HRV Analysis");
    const struct {
        const char* range;
        const char* title;
        const char* fill;
    } groups[] = {
        {"A1:D1", "User Information", "FF00FF00"},
        {"E1:K1", "File Information", "FF0000FF"},
        {"L1:S1", "Time Domain (non-detrend)", "FFFFFF00"},
        {"T1:Z1", "Frequency Domain : FFT (non-detrend)", "FFFF00FF"},
        {"AA1:AG1", "Frequency Domain : AR (non-detrend)", "FF00FFFF"},
        {"AH1:AO1", "Time Domain (detrend)", "FFFFFF00"},
        {"AP1:AV1", "Frequency Domain : FFT (detrend)", "FFFF00FF"},
        {"AW1:BC1", "Frequency Domain : AR (detrend)", "FF00FFFF"},
    };
    EXPECT_EQ(sheet.merges.size(), std::size(groups));
    for (const auto& g : groups) {
        SCOPED_TRACE(g.range);
        EXPECT_NE(std::find(sheet.merges.begin(), sheet.merges.end(), g.range), sheet.merges.end());
        const std::string first = std::string(g.range).substr(0, std::string(g.range).find(':'));
        EXPECT_EQ(sheet.Text(first), g.title);
        const XlsxStyle& style = sheet.StyleOf(first);
        EXPECT_EQ(style.fill, g.fill);
        EXPECT_TRUE(style.bold);
        EXPECT_EQ(style.horizontal, "center");
        EXPECT_EQ(style.fontName, "MS Sans Serif");
        EXPECT_EQ(style.fontSize, 10);
        EXPECT_EQ(style.fontColor, "FF000000");
    }
    for (int column = 0; column < kSheetColumnCount; ++column) {
        const std::string header = SheetCellName(column, 2);
        const std::string data = SheetCellName(column, 3);
        SCOPED_TRACE(header);
        EXPECT_EQ(sheet.Text(header), SheetColumns()[column].header);
        const XlsxStyle& headerStyle = sheet.StyleOf(header);
        EXPECT_EQ(headerStyle.fontName, "MS Sans Serif");
        EXPECT_EQ(headerStyle.fontSize, 10);
        EXPECT_FALSE(headerStyle.bold);
        EXPECT_TRUE(headerStyle.fill.empty());
        const XlsxStyle& dataStyle = sheet.StyleOf(data);
        EXPECT_EQ(dataStyle.fontName, "MS Sans Serif");
        EXPECT_EQ(dataStyle.horizontal, "left");
        EXPECT_TRUE(dataStyle.fill.empty());
        // The text format "@" for columns A to G only.
        EXPECT_EQ(dataStyle.numberFormat, column <= 6 ? "@" : "General");
        // A column with a record row is its width value + 3 wide (the file holds the
        // width with the program's cell padding added, under one character).
        const double wanted = SheetColumns()[column].width + 3;
        ASSERT_TRUE(sheet.widths.count(column));
        EXPECT_GE(sheet.widths.at(column), wanted);
        EXPECT_LT(sheet.widths.at(column), wanted + 1);
    }
}

TEST_F(HrvSpreadsheetExportTest, ARecordWithoutResultsShowsZerosAndNoUserShowsNoRow) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    db_.AddRecord(ann.serialno, "no_results");
    const std::vector<UserRecord> users = {ann};
    ASSERT_TRUE(ExportUsersToSpreadsheet(db_.Path(), users, Target(), reporter_));
    const XlsxSheet sheet = ReadBack(Target());
    ASSERT_EQ(sheet.LastRow(), 3);
    for (int column = 11; column < kSheetColumnCount; ++column) {
        const SheetColumn& c = SheetColumns()[column];
        const std::string cell = SheetCellName(column, 3);
        if (c.source == SheetSource::Dashes) {
            EXPECT_EQ(sheet.Text(cell), "---");
        } else {
            const bool whole = c.header.find("ms2") != std::string_view::npos;
            EXPECT_EQ(sheet.Text(cell), whole ? "0" : "0.00") << cell;
        }
    }

    // No user: rows 1 and 2 only, each column its width value + 1 wide.
    const fs::path headersOnly = db_.Folder() / "headers.xlsx";
    ASSERT_TRUE(ExportUsersToSpreadsheet(db_.Path(), {}, headersOnly, reporter_));
    const XlsxSheet bare = ReadBack(headersOnly);
    EXPECT_EQ(bare.LastRow(), 2);
    EXPECT_EQ(bare.Text("BC2"), "LF/HF");
    EXPECT_GE(bare.widths.at(4), 16);
    EXPECT_LT(bare.widths.at(4), 17);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(HrvSpreadsheetExportTest, ChosenRecordsComeInStoredOrderWithTheirProgress) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    std::vector<int32_t> serials;
    for (int i = 0; i < 5; ++i) serials.push_back(db_.AddRecord(ann.serialno, "rec_" + std::to_string(i)));
    // Chosen in another order than stored: the sheet follows the stored order.
    const std::vector<int32_t> chosen = {serials[0], serials[3], serials[1]};
    std::vector<int> percents;
    ASSERT_TRUE(ExportRecordsToSpreadsheet(db_.Path(), ann, chosen, Target(), reporter_,
                                           [&](int p) { percents.push_back(p); }));
    EXPECT_TRUE(reporter_.Empty());
    EXPECT_EQ(percents, (std::vector<int>{0, 33, 66}));
    const XlsxSheet sheet = ReadBack(Target());
    EXPECT_EQ(sheet.LastRow(), 5);
    EXPECT_EQ(sheet.Text("E3"), "rec_3");
    EXPECT_EQ(sheet.Text("E4"), "rec_1");
    EXPECT_EQ(sheet.Text("E5"), "rec_0");
}

TEST_F(HrvSpreadsheetExportTest, FailuresAreReportedAndLeaveNoFileBehind) {
    const UserRecord ann = db_.AddUser("A01", "ann@example.org");
    const UserRecord bob = db_.AddUser("B01", "bob@example.org");
    const int32_t bobs = db_.AddRecord(bob.serialno, "bob_0");
    const int32_t anns = db_.AddRecord(ann.serialno, "ann_0");
    { std::ofstream(Target()) << "earlier"; }
    const std::vector<std::string> keep = {"records.db", "HRV Information.xlsx"};

    // A record of another user is not one of the user's.
    const std::vector<int32_t> wrong = {anns, bobs};
    EXPECT_FALSE(ExportRecordsToSpreadsheet(db_.Path(), ann, wrong, Target(), reporter_));
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].caption, "Export");
    EXPECT_NE(reporter_.Entries()[0].text.find(Target().string()), std::string::npos);
    EXPECT_NE(reporter_.Entries()[0].text.find("no recording " + std::to_string(bobs)), std::string::npos);

    // A folder that does not exist.
    reporter_.Clear();
    const fs::path nowhere = db_.Folder() / "missing" / "out.xlsx";
    const std::vector<UserRecord> users = {ann};
    EXPECT_FALSE(ExportUsersToSpreadsheet(db_.Path(), users, nowhere, reporter_));
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].text.rfind("Could not write the spreadsheet " + nowhere.string(), 0), 0u)
        << reporter_.Entries()[0].text;

    // A database that does not exist is refused by the database.
    reporter_.Clear();
    EXPECT_FALSE(ExportUsersToSpreadsheet(db_.Folder() / "none.db", users, Target(), reporter_));
    EXPECT_FALSE(reporter_.Empty());
    EXPECT_FALSE(fs::exists(db_.Folder() / "none.db"));

    std::ifstream earlier(Target());
    std::string text;
    std::getline(earlier, text);
    EXPECT_EQ(text, "earlier");
    EXPECT_EQ(OtherFiles(db_.Folder(), keep), std::vector<std::string>{});
}

TEST_F(HrvSpreadsheetExportTest, TextThatIsNotUtf8StillMakesAReadableSheet) {
    const UserRecord odd = db_.AddUser("X\x01<&>", "caf\xe9@example.org");
    db_.AddRecord(odd.serialno, "rec\xff");
    const std::vector<UserRecord> users = {odd};
    ASSERT_TRUE(ExportUsersToSpreadsheet(db_.Path(), users, Target(), reporter_));
    const XlsxSheet sheet = ReadBack(Target());
    EXPECT_EQ(sheet.Text("B3"), "caf\xef\xbf\xbd@example.org");
    EXPECT_EQ(sheet.Text("E3"), "rec\xef\xbf\xbd");
    EXPECT_EQ(sheet.Text("A3"), "X_x0001_<&>");
}

}  // namespace
}  // namespace vireon::test
