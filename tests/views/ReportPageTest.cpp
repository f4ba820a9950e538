// The report page: the finding typed below the summary becomes the record's and is
// written back with it; the summary shows the user, the stored results as the
// table of the 60 values writes them, and the record's settings.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTest>

#include "tests/views/StoredRecordsTest.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/analysis/ReportTexts.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/PageTabCtrl.h"
#include "vireon/views/ReportPage.h"

namespace vireon::test {
namespace {

using Text = CReportPage::Text;

const QColor kPanel(240, 240, 240);
const QColor kTitleBar(200, 200, 200);
const QColor kBody(51, 153, 255);
const QColor kBlack(0, 0, 0);

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

class ReportPageTest : public StoredRecordsTest {
protected:
    void SetUp() override {
        StoredRecordsTest::SetUp();
        view_ = std::make_unique<CAnalysis>(boxes_);
        view_->resize(824, 680);
        view_->show();
    }
    void TearDown() override {
        view_.reset();
        EXPECT_TRUE(boxes_.Texts().isEmpty()) << BoxTexts();
    }

    void Show(int32_t serialno) {
        RecordSummary item;
        item.serialno = serialno;
        view_->ShowRecord(item);
    }
    CReportPage& Page() const { return *static_cast<CReportPage*>(view_->PageAt(CAnalysis::kReportPage)); }
    QPlainTextEdit& Edit() const {
        auto* edit = Page().findChild<QPlainTextEdit*>(QString::number(res::kEditFinding));
        EXPECT_NE(edit, nullptr);
        return *edit;
    }
    // The record as stored, read back through a document of its own.
    static RecordEntry Stored(int32_t serialno) {
        CollectingReporter reporter;
        AnalysisDocument doc(reporter);
        EXPECT_TRUE(doc.Load(serialno));
        EXPECT_TRUE(reporter.Empty());
        return doc.Record();
    }
    void StoreFinding(int32_t serialno, const std::string& finding) {
        CollectingReporter reporter;
        AnalysisDocument doc(reporter);
        ASSERT_TRUE(doc.Load(serialno));
        doc.SetFinding(finding);
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(reporter.Empty());
    }
    void StoreOwner(const UserRecord& user) {
        CollectingReporter reporter;
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenExisting(Database()) && db.UpdateUser(user));
        ASSERT_TRUE(reporter.Empty());
    }

    std::unique_ptr<CAnalysis> view_;
};

// The one text that starts (left-aligned), is centred or ends (right-aligned) at
// this point, as UTF-8; an empty optional when there is none or more than one.
std::optional<std::string> TextAt(const std::vector<Text>& texts, int x, int y) {
    std::optional<std::string> found;
    for (const Text& t : texts) {
        if (t.at != QPoint(x, y)) continue;
        if (found) return std::nullopt;
        found = t.text.toStdString();
    }
    return found;
}

// The texts of one line between two x positions, left to right.
std::vector<std::string> LineTexts(const std::vector<Text>& texts, int y, int fromX, int toX) {
    std::vector<Text> line;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(line),
                 [&](const Text& t) { return t.at.y() == y && t.at.x() >= fromX && t.at.x() <= toX; });
    std::stable_sort(line.begin(), line.end(),
                     [](const Text& a, const Text& b) { return a.at.x() < b.at.x(); });
    std::vector<std::string> out;
    for (const Text& t : line) out.push_back(t.text.toStdString());
    return out;
}

// Whether any pixel of the box is dark (text or a line).
bool AnyDark(const QImage& image, const QRect& box) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) return true;
        }
    }
    return false;
}

TEST_F(ReportPageTest, RefreshFillsTheEditWithTheStoredFindingAndLeavesTheRecordUnmodified) {
    const std::string finding = "Sinus rhythm, calm.\nÜbung später wiederholen – 心拍 <b>ok</b>";
    StoreFinding(Serials()[0], finding);
    // Before a record is shown the page is its blank panel without the edit.
    EXPECT_FALSE(Page().Loaded());
    EXPECT_TRUE(Page().Texts().empty());
    EXPECT_TRUE(Edit().isHidden());

    Show(Serials()[0]);
    EXPECT_TRUE(Page().Loaded());
    EXPECT_FALSE(Edit().isHidden());
    EXPECT_EQ(Edit().geometry(), QRect(50, 450, 700, 150));
    EXPECT_EQ(Edit().toPlainText(), Utf8(finding));
    EXPECT_FALSE(view_->Document().Modified());
    // Another record shows its own finding (none), still unmodified.
    Show(Serials()[1]);
    EXPECT_EQ(Edit().toPlainText(), QString());
    EXPECT_FALSE(view_->Document().Modified());
    Show(Serials()[0]);
    EXPECT_EQ(Edit().toPlainText(), Utf8(finding));
    EXPECT_EQ(Stored(Serials()[0]).finding, finding);

    // No record: the edit takes no text for a record that is gone, and a Refresh
    // blanks the page.
    Show(-1);
    EXPECT_FALSE(Page().Loaded());
    EXPECT_TRUE(Page().Texts().empty());
    QTest::keyClick(&Edit(), Qt::Key_X);
    EXPECT_FALSE(view_->Document().Modified());
    Page().Refresh();
    EXPECT_TRUE(Edit().isHidden());
    EXPECT_EQ(Edit().toPlainText(), QString());
}

TEST_F(ReportPageTest, OneTypedCharacterMarksTheRecordModifiedAndEnterStartsANewLine) {
    StoreFinding(Serials()[0], "Tired");
    Show(Serials()[0]);
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kReportPage));
    Edit().moveCursor(QTextCursor::End);
    QTest::keyClick(&Edit(), Qt::Key_Period);
    EXPECT_TRUE(view_->Document().Modified());
    EXPECT_EQ(view_->Document().Record().finding, "Tired.");
    QTest::keyClick(&Edit(), Qt::Key_Return);
    QTest::keyClicks(&Edit(), "Ok");
    EXPECT_EQ(view_->Document().Record().finding, "Tired.\nOk");
}

TEST_F(ReportPageTest, AFindingTypedIsStoredWhenAnotherRecordIsShown) {
    Show(Serials()[0]);
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kReportPage));
    QTest::keyClicks(&Edit(), "Resting; no ectopy");
    EXPECT_EQ(Stored(Serials()[0]).finding, "");
    Show(Serials()[1]);
    EXPECT_EQ(Stored(Serials()[0]).finding, "Resting; no ectopy");
    EXPECT_EQ(Stored(Serials()[1]).finding, "");
    // The first record's results are written back unchanged with its finding.
    const RecordEntry stored = Stored(Serials()[0]);
    Show(Serials()[0]);
    EXPECT_EQ(0, std::memcmp(&stored.hrv, &view_->Document().Record().hrv, sizeof(HrvResult)));
    EXPECT_EQ(Edit().toPlainText(), QStringLiteral("Resting; no ectopy"));
}

TEST_F(ReportPageTest, ThePageShowsTheUserAndTheStoredResultsAsTheValueTableWritesThem) {
    Show(Serials()[0]);
    const std::vector<Text> texts = Page().Texts();
    const RecordEntry& record = view_->Document().Record();
    const HrvResult& hrv = record.hrv;

    // The information block: three columns of three rows.
    const UserRecord& u = Owner();
    const struct {
        int x, y;
        std::string value;
    } information[] = {
        {125, 70, u.name},          {125, 95, u.id},        {125, 120, u.dob},
        {365, 70, u.sex},           {365, 95, u.weight},    {365, 120, u.height},
        {615, 70, record.filename}, {615, 95, record.date}, {615, 120, record.time},
    };
    for (const auto& cell : information) {
        SCOPED_TRACE(cell.value);
        EXPECT_FALSE(cell.value.empty());
        EXPECT_EQ(TextAt(texts, cell.x, cell.y), cell.value);
    }
    EXPECT_EQ(LineTexts(texts, 95, 50, 124), (std::vector<std::string>{"ID", ":"}));
    EXPECT_EQ(LineTexts(texts, 120, 500, 614), (std::vector<std::string>{"Measure Time", ":"}));

    // The time-domain table, origin (75, 170): a row per measure at y 215 + 15 i.
    EXPECT_EQ(TextAt(texts, 225, 170), std::string("Time Domain Measurements"));
    for (size_t i = 0; i < kTimeDomainRows.size(); ++i) {
        const TimeDomainRow& row = kTimeDomainRows[i];
        const HrvValueInfo& info = kHrvValues[static_cast<size_t>(row.value)];
        const std::string unit(info.unit);
        std::vector<std::string> expected = {std::string(info.name), HrvValueText(hrv, row.value)};
        if (!unit.empty()) expected.push_back(unit);
        expected.push_back(row.detrendValue >= 0 ? HrvValueText(hrv, row.detrendValue) : std::string("---"));
        if (!unit.empty()) expected.push_back(unit);
        EXPECT_EQ(LineTexts(texts, 215 + 15 * static_cast<int>(i), 75, 375), expected) << i;
    }
    EXPECT_EQ(TextAt(texts, 255, 215), HrvValueText(hrv, 0));   // Mean
    EXPECT_EQ(TextAt(texts, 355, 230), HrvValueText(hrv, 24));  // SDNN detrended
    EXPECT_EQ(TextAt(texts, 375, 275), std::string("%"));       // pNN50

    // The frequency-domain table, origin (425, 170): a row per measure at y 230 + 15 i.
    EXPECT_EQ(TextAt(texts, 575, 170), std::string("Frequency Domain Measurements"));
    for (size_t i = 0; i < kFrequencyDomainRows.size(); ++i) {
        const FrequencyDomainRow& row = kFrequencyDomainRows[i];
        std::vector<std::string> expected = {std::string(row.name)};
        for (int block : kSpectrumBlocks) expected.push_back(HrvValueText(hrv, block + row.offset));
        const std::string unit(kHrvValues[static_cast<size_t>(kSpectrumBlocks[0] + row.offset)].unit);
        if (unit == "ms²") {
            expected.push_back("ms");
            expected.push_back("2");
        } else if (!unit.empty()) {
            expected.push_back(unit);
        }
        EXPECT_EQ(LineTexts(texts, 230 + 15 * static_cast<int>(i), 425, 725), expected) << i;
    }
    EXPECT_EQ(TextAt(texts, 535, 275), HrvValueText(hrv, 9));   // FFT total power, truncated
    EXPECT_EQ(TextAt(texts, 635, 320), HrvValueText(hrv, 38));  // FFT LF/HF detrended

    // The settings the record was analysed with.
    EXPECT_EQ(LineTexts(texts, 355, 50, 400),
              (std::vector<std::string>{"Detrend method :", DetrendMethodText(record.config)}));
    EXPECT_EQ(TextAt(texts, 460, 355), BandLimitsText(record.config.VLF1, record.config.VLF2));
    EXPECT_EQ(TextAt(texts, 565, 405), std::to_string(record.config.AROrder));
    EXPECT_EQ(TextAt(texts, 400, 430), std::string("Finding"));
}

TEST_F(ReportPageTest, TheSettingsTextsFollowTheRecordsOwnSettings) {
    struct Case {
        int method;
        const char* methodText;
    };
    const Case cases[] = {
        {0, "first order polynomial"},
        {1, "second order polynomial"},
        {2, "smoothn priors ( Lamda = 200  )"},
    };
    Show(Serials()[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        AnalysisConfig config = DefaultAnalysisConfig();
        config.Method = c.method;
        config.Lamda = 200;
        config.AROrder = 24;
        ASSERT_FALSE(view_->Document().SetConfig(config).has_value());
        Page().Reanalysed();
        const std::vector<Text> texts = Page().Texts();
        EXPECT_EQ(LineTexts(texts, 355, 50, 400),
                  (std::vector<std::string>{"Detrend method :", c.methodText}));
        EXPECT_EQ(LineTexts(texts, 355, 425, 750),
                  (std::vector<std::string>{"VLF", ":", "0.00  ~  0.04", "Hz"}));
        EXPECT_EQ(LineTexts(texts, 370, 425, 750),
                  (std::vector<std::string>{"LF", ":", "0.04  ~  0.15", "Hz"}));
        EXPECT_EQ(LineTexts(texts, 385, 425, 750),
                  (std::vector<std::string>{"HF", ":", "0.15  ~  0.40", "Hz"}));
        EXPECT_EQ(LineTexts(texts, 405, 425, 750),
                  (std::vector<std::string>{"The Order of AR Model :", "24"}));
    }
}

TEST_F(ReportPageTest, TheRenderedPageHasItsPanelBlocksAndTitlesInPlace) {
    const QImage blank = Page().Render();
    ASSERT_EQ(blank.size(), QSize(809, 642));
    EXPECT_EQ(blank.pixelColor(0, 0), kBlack);
    EXPECT_EQ(blank.pixelColor(808, 641), kBlack);
    EXPECT_EQ(blank.pixelColor(1, 1), kPanel);
    EXPECT_EQ(blank.pixelColor(400, 55), kPanel);  // no blocks before a record is shown
    EXPECT_FALSE(AnyDark(blank, QRect(1, 1, 807, 640)));

    Show(Serials()[0]);
    const QImage page = Page().Render();
    EXPECT_EQ(page.pixelColor(0, 300), kBlack);
    EXPECT_EQ(page.pixelColor(20, 300), kPanel);
    // The information block: title bar from y 50, its line at y 65, the body to y 140.
    EXPECT_EQ(page.pixelColor(55, 55), kTitleBar);
    EXPECT_EQ(page.pixelColor(50, 65), kBlack);
    EXPECT_EQ(page.pixelColor(749, 65), kBlack);
    EXPECT_EQ(page.pixelColor(750, 65), kPanel);
    EXPECT_EQ(page.pixelColor(55, 66), kBody);
    EXPECT_EQ(page.pixelColor(55, 139), kBody);
    EXPECT_EQ(page.pixelColor(55, 140), kPanel);
    // The results block: the middle line, the line under the tables, the body to y 420.
    EXPECT_EQ(page.pixelColor(400, 250), kBlack);
    EXPECT_EQ(page.pixelColor(60, 350), kBlack);
    EXPECT_EQ(page.pixelColor(55, 419), kBody);
    EXPECT_EQ(page.pixelColor(55, 420), kPanel);
    // The block titles are centred on x 400 in the title bars.
    for (int top : {50, 150}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(AnyDark(page, QRect(330, top + 1, 140, 13)));
        EXPECT_FALSE(AnyDark(page, QRect(51, top + 1, 250, 13)));
        EXPECT_FALSE(AnyDark(page, QRect(500, top + 1, 249, 13)));
    }
    // "Finding" below the results block.
    EXPECT_TRUE(AnyDark(page, QRect(370, 432, 60, 16)));
}

TEST_F(ReportPageTest, TextFromTheDatabaseStaysInItsCell) {
    UserRecord user = Owner();
    user.name = std::string(80, 'W') + "@example.org";
    user.id = "<i>A&amp;B</i>\nsecond line";
    StoreOwner(user);
    Show(Serials()[0]);
    const std::vector<Text> texts = Page().Texts();
    EXPECT_EQ(TextAt(texts, 125, 70), user.name);
    EXPECT_EQ(TextAt(texts, 125, 95), user.id);
    const QImage page = Page().Render();
    // The long name is cut before the second column's labels begin (x 300).
    EXPECT_TRUE(AnyDark(page, QRect(125, 72, 100, 12)));
    EXPECT_FALSE(AnyDark(page, QRect(296, 70, 4, 15)));
    // The ID is one line: nothing is written below its row.
    EXPECT_FALSE(AnyDark(page, QRect(125, 110, 170, 9)));
}

}  // namespace
}  // namespace vireon::test
