// The printed report's two pages drawn from stored real recordings into pictures
// and PDF files: frames, strips, ticks and hatching where the page's 0.1 mm units
// put them, the two colour sets, text kept inside its block, and records without
// spectra, band powers or enough intervals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "tests/support/TempFolder.h"
#include "tests/views/StoredRecordsTest.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/analysis/ReportData.h"
#include "vireon/common/Reporter.h"
#include "vireon/views/ReportCharts.h"
#include "vireon/views/ReportPrinter.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

bool IsDark(QRgb c) { return qGray(c) < 96; }
bool IsGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }

// Whether a dark pixel lies within `tolerance` pixels of (x, y).
bool DarkNear(const QImage& image, int x, int y, int tolerance = 1) {
    for (int dy = -tolerance; dy <= tolerance; ++dy)
        for (int dx = -tolerance; dx <= tolerance; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.valid(p) && IsDark(image.pixel(p))) return true;
        }
    return false;
}

// Pixels of one colour inside a rectangle of pixels.
int CountColour(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && image.pixel(x, y) == colour.rgb()) ++count;
    return count;
}

int CountDark(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && IsDark(image.pixel(x, y))) ++count;
    return count;
}

// Pixels that are neither white nor grey.
int CountColoured(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && !IsGrey(image.pixel(x, y))) ++count;
    return count;
}

// A unit rectangle (x, y upward) as the pixels of a page drawn one pixel per unit.
QRect Pixels(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, -y1), QPoint(x2, -y2)).normalized(); }

// Top-left corners of the charts (units): the top row at y -1130, the spectra at -1700.
constexpr int kChartLeft[4] = {130, 590, 1050, 1510};
constexpr int kTopRow = -1130, kSpectrumRow = -1700;

class ReportPrinterTest : public StoredRecordsTest {
protected:
    ReportData Load(int32_t serialno) {
        ReportData data;
        CollectingReporter reporter;
        EXPECT_TRUE(LoadReportData(Database(), serialno, reporter, data));
        EXPECT_TRUE(reporter.Empty());
        return data;
    }
    // A page drawn one pixel per unit.
    static QImage Page(const ReportData& data, ReportPageKind page, ReportStyle style) {
        QImage image(kReportPageWidth, kReportPageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CReportPrinter(style).DrawPage(painter, QRectF(0, 0, kReportPageWidth, kReportPageHeight), data,
                                       page);
        return image;
    }
    static constexpr ReportStyle kColour{ReportFontSet::Printing, ReportColourSet::Colour};
    static constexpr ReportStyle kGrey{ReportFontSet::Printing, ReportColourSet::Grey};
};

TEST_F(ReportPrinterTest, TheEcgPageHasItsBoxesAndTwentyStripsOnTheirBaselines) {
    const ReportData data = Load(Serials()[0]);
    ASSERT_GE(data.samples.size(), 75000u);
    const QImage page = Page(data, ReportPageKind::Ecg, kColour);

    // The information box (50, -80)-(1950, -280) and the ECG box (50, -290)-(1950, -2580).
    for (int x : {50, 400, 1000, 1949}) {
        EXPECT_TRUE(DarkNear(page, x, 80, 2)) << x;
        EXPECT_TRUE(DarkNear(page, x, 280, 2)) << x;
        EXPECT_TRUE(DarkNear(page, x, 290, 2)) << x;
        EXPECT_TRUE(DarkNear(page, x, 2580, 2)) << x;
    }
    for (int y : {100, 200, 400, 1500, 2500}) {
        EXPECT_TRUE(DarkNear(page, 50, y, 2)) << y;
        EXPECT_TRUE(DarkNear(page, 1950, y, 2)) << y;
    }
    // The double rule under the title.
    EXPECT_TRUE(DarkNear(page, 1000, 49, 0) || DarkNear(page, 1000, 50, 0));
    EXPECT_TRUE(DarkNear(page, 1000, 55, 0) || DarkNear(page, 1000, 54, 0));

    // Strip k is one trace from x 60 to 1934 around its baseline y = -448 - 108 k:
    // in every column the trace crosses the strip's band, and the trace's middle row
    // over the strip lies at the baseline (the ECG has no offset).
    for (int k = 0; k < 20; ++k) {
        const int baseline = 448 + 108 * k;
        std::vector<int> rows;
        int columnsWithTrace = 0;
        for (int x = 62; x <= 1932; ++x) {
            bool found = false;
            for (int y = baseline - 50; y <= baseline + 50; ++y)
                if (IsDark(page.pixel(x, y))) {
                    rows.push_back(y);
                    found = true;
                }
            if (found) ++columnsWithTrace;
        }
        EXPECT_GE(columnsWithTrace, 1860) << "strip " << k;
        ASSERT_FALSE(rows.empty()) << "strip " << k;
        std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
        EXPECT_NEAR(rows[rows.size() / 2], baseline, 8) << "strip " << k;
    }
    // Nothing is drawn left of the strips inside the box, nor below the last one.
    EXPECT_EQ(CountDark(page, QRect(QPoint(54, 300), QPoint(57, 2570))), 0);
    EXPECT_EQ(CountDark(page, QRect(QPoint(60, 2560), QPoint(1940, 2576))), 0);
}

TEST_F(ReportPrinterTest, TheHrvPageHasItsBlocksFramesAndTicksAtTheirUnits) {
    const ReportData data = Load(Serials()[0]);
    const QImage page = Page(data, ReportPageKind::Hrv, kColour);

    // Frames of the blocks: information (50, -80), results (50, -290) to -1020,
    // charts (50, -1030) to -2180, finding (50, -2190) to -2590.
    for (int y : {80, 280, 290, 360, 830, 1020, 1030, 2180, 2190, 2590})
        EXPECT_TRUE(DarkNear(page, 700, y, 1)) << y;
    EXPECT_TRUE(DarkNear(page, 1000, 600, 1));  // between the two tables
    // Each chart's frame: 385 wide, 375 high.
    for (int row : {kTopRow, kSpectrumRow})
        for (int left : kChartLeft) {
            EXPECT_TRUE(DarkNear(page, left, -row + 200, 1)) << left << " " << row;
            EXPECT_TRUE(DarkNear(page, left + 385, -row + 200, 1)) << left << " " << row;
            EXPECT_TRUE(DarkNear(page, left + 190, -row, 1)) << left << " " << row;
            EXPECT_TRUE(DarkNear(page, left + 190, -row + 375, 1)) << left << " " << row;
        }
    // Ticks under a chart: every 7.5 units, 10 long, 20 at every tenth.
    const int x0 = kChartLeft[1], bottom = -kTopRow + 375;
    EXPECT_TRUE(DarkNear(page, x0 + 75, bottom + 18));   // tick 10
    EXPECT_TRUE(DarkNear(page, x0 + 37, bottom + 6));    // tick 5
    EXPECT_FALSE(DarkNear(page, x0 + 37, bottom + 14));  // ends after 10 units
    EXPECT_TRUE(DarkNear(page, x0 + 7, bottom + 5));     // tick 1
    EXPECT_FALSE(DarkNear(page, x0 + 11, bottom + 5));   // between ticks 1 and 2
    // Ticks left of a histogram: every 7.5 units up from the frame's bottom.
    EXPECT_TRUE(DarkNear(page, x0 - 6, bottom - 75));  // tick 10, 10 long
    EXPECT_TRUE(DarkNear(page, x0 - 3, bottom - 37));  // tick 5, 5 long
    EXPECT_FALSE(DarkNear(page, x0 - 8, bottom - 37));
}

TEST_F(ReportPrinterTest, TheSpectraHatchTheirBandsInTheColourOrTheGreySet) {
    const ReportData data = Load(Serials()[0]);
    ASSERT_GT(data.record.hrv.N, 10);
    const QImage colour = Page(data, ReportPageKind::Hrv, kColour);
    const QImage grey = Page(data, ReportPageKind::Hrv, kGrey);
    const AnalysisConfig& c = data.record.config;
    for (int which = 0; which < 4; ++which) {
        const int x0 = kChartLeft[which];
        // The plot below the pie: the LF band and the HF band.
        const QRect lf = Pixels(x0 + static_cast<int>(c.LF1 * 750) + 1, kSpectrumRow - 140,
                                x0 + static_cast<int>(c.LF2 * 750) - 1, kSpectrumRow - 369);
        const QRect hf = Pixels(x0 + static_cast<int>(c.HF1 * 750) + 1, kSpectrumRow - 140,
                                x0 + static_cast<int>(c.HF2 * 750) - 1, kSpectrumRow - 369);
        EXPECT_GT(CountColour(colour, lf, QColor(255, 153, 153)), 50) << which;
        EXPECT_GT(CountColour(colour, hf, QColor(255, 204, 204)), 20) << which;
        EXPECT_GT(
            CountColour(colour, Pixels(x0, kSpectrumRow, x0 + 385, kSpectrumRow - 375), QColor(255, 0, 0)),
            100)
            << which;
        EXPECT_GT(CountColour(grey, lf, QColor(120, 120, 120)), 50) << which;
        EXPECT_GT(CountColour(grey, hf, QColor(210, 210, 210)), 20) << which;
        EXPECT_EQ(CountColour(grey, lf, QColor(255, 153, 153)), 0) << which;
    }
    // The grey set draws no colour anywhere on either page.
    const QRect whole(0, 0, kReportPageWidth, kReportPageHeight);
    EXPECT_EQ(CountColoured(grey, whole), 0);
    EXPECT_EQ(CountColoured(Page(data, ReportPageKind::Ecg, kGrey), whole), 0);
    // The colour set colours the spectra only (and the logo).
    EXPECT_EQ(CountColoured(colour, QRect(QPoint(0, 0), QPoint(2099, 1560))), 0);
}

TEST_F(ReportPrinterTest, APageStretchesOntoItsTarget) {
    const ReportData data = Load(Serials()[2]);
    QImage half(1050, 1450, QImage::Format_RGB32);
    half.fill(Qt::white);
    {
        QPainter painter(&half);
        CReportPrinter(kColour).DrawPage(painter, QRectF(0, 0, 1050, 1450), data, ReportPageKind::Hrv);
    }
    // The information box's corners at half their units; the charts block's left edge.
    EXPECT_TRUE(DarkNear(half, 25, 40, 1));
    EXPECT_TRUE(DarkNear(half, 975, 140, 1));
    EXPECT_TRUE(DarkNear(half, 25, 800, 1));
    EXPECT_FALSE(DarkNear(half, 15, 800, 2));

    // Into a target that does not start at the corner.
    QImage offset(1200, 1600, QImage::Format_RGB32);
    offset.fill(Qt::gray);
    {
        QPainter painter(&offset);
        CReportPrinter(kColour).DrawPage(painter, QRectF(100, 50, 1050, 1450), data, ReportPageKind::Ecg);
    }
    EXPECT_TRUE(DarkNear(offset, 125, 90, 1));
    EXPECT_EQ(offset.pixel(99, 800), QColor(Qt::gray).rgb());    // left of the page
    EXPECT_EQ(offset.pixel(101, 800), QColor(Qt::white).rgb());  // the page is white
    EXPECT_EQ(offset.pixel(600, 1550), QColor(Qt::gray).rgb());  // below the page
}

TEST_F(ReportPrinterTest, StoredTextIsKeptInsideItsBlock) {
    ReportData data = Load(Serials()[0]);
    const QImage plain = Page(data, ReportPageKind::Hrv, kColour);
    data.user.name = std::string(300, 'W');
    data.record.filename = std::string(300, 'M');
    std::string finding;
    for (int i = 0; i < 400; ++i) finding += "word\nwrapped  ";
    data.record.finding = finding;
    const QImage page = Page(data, ReportPageKind::Hrv, kColour);
    // The name runs up to its column's end, not into the "Sex" column.
    EXPECT_GT(CountDark(page, QRect(QPoint(600, 100), QPoint(835, 125))), 100);
    EXPECT_EQ(CountDark(page, QRect(QPoint(842, 95), QPoint(848, 125))), 0);
    // The file name stops inside the information box.
    EXPECT_GT(CountDark(page, QRect(QPoint(1700, 100), QPoint(1935, 125))), 100);
    EXPECT_EQ(CountDark(page, QRect(QPoint(1952, 82), QPoint(2099, 278))), 0);
    // The finding fills its box and stops at its bottom edge.
    EXPECT_GT(CountDark(page, QRect(QPoint(80, 2500), QPoint(1800, 2580))), 1000);
    EXPECT_EQ(CountDark(page, QRect(QPoint(400, 2594), QPoint(1950, 2612))), 0);
    EXPECT_EQ(CountDark(plain, QRect(QPoint(80, 2300), QPoint(1800, 2580))), 0);
}

// Draws both pages and expects no drawing outside the page and a spectrum chart
// without its curve (no red but the pie's outline).
void ExpectPagesWithoutCurves(const ReportData& data) {
    for (ReportPageKind kind : {ReportPageKind::Ecg, ReportPageKind::Hrv}) {
        QImage image(kReportPageWidth, kReportPageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CReportPrinter({ReportFontSet::Printing, ReportColourSet::Colour})
            .DrawPage(painter, QRectF(0, 0, kReportPageWidth, kReportPageHeight), data, kind);
        painter.end();
        if (kind != ReportPageKind::Hrv) continue;
        for (int x0 : kChartLeft) {
            // Frames and axes are there; below the pie the plot holds nothing red.
            EXPECT_TRUE(DarkNear(image, x0, -kSpectrumRow + 200, 1));
            EXPECT_EQ(CountColoured(image, Pixels(x0 + 2, kSpectrumRow - 140, x0 + 383, kSpectrumRow - 373)),
                      0)
                << x0;
        }
    }
}

TEST_F(ReportPrinterTest, ARecordWithTooFewIntervalsDrawsFramesWithoutCurves) {
    {
        CollectingReporter reporter;
        AnalysisDocument doc(reporter, Database());
        ASSERT_TRUE(doc.Load(Serials()[1]));
        while (doc.Beats().size() > 41) ASSERT_TRUE(doc.DeleteBeat(doc.Beats().size() - 1));
        ASSERT_TRUE(doc.Save());
    }
    const ReportData data = Load(Serials()[1]);
    ASSERT_EQ(data.intervals.size(), 40u);
    EXPECT_EQ(data.record.hrv.N, 0);
    ExpectPagesWithoutCurves(data);

    // No intervals, no samples, nothing computed at all.
    ReportData empty;
    empty.record.hrv = HrvResult::Empty();
    empty.PointIntoBuffers();
    ExpectPagesWithoutCurves(empty);
}

TEST_F(ReportPrinterTest, ASmallSpectrumMaximumScalesTheCurveToItself) {
    ReportData data = Load(Serials()[0]);
    // Scale every spectrum so that the largest value of the four is 2 (K would be 0).
    float largest = 0;
    for (const auto& spectrum : data.spectra)
        for (size_t i = 1; i < spectrum.size(); ++i) largest = std::max(largest, spectrum[i]);
    ASSERT_GT(largest, 0);
    for (auto& spectrum : data.spectra)
        for (float& v : spectrum) v *= 2.0f / largest;
    data.record.hrv.value[hrv_index::SpectrumMaximum] = 2.0f;
    const QImage page = Page(data, ReportPageKind::Hrv, kColour);
    // The highest red pixel of the four curves: the maximum 2 at 300 units above the
    // base line (y0 - 370 + 300).
    int highest = kReportPageHeight;
    for (int x0 : kChartLeft)
        for (int y = -kSpectrumRow + 2; y < -kSpectrumRow + 373; ++y)
            for (int x = x0 + 2; x < x0 + 240; ++x)
                if (page.pixel(x, y) == QColor(255, 0, 0).rgb()) highest = std::min(highest, y);
    EXPECT_NEAR(highest, -kSpectrumRow + 70, 2);
}

TEST_F(ReportPrinterTest, ThePieIsAnEmptyCircleWithoutBandPowers) {
    ReportData data = Load(Serials()[0]);
    // A pixel inside the pie on its left half, away from the "LF"/"HF" labels.
    auto inside = [](const QImage& image, int x0) {
        return QColor(image.pixel(x0 + 265, -kSpectrumRow + 85));
    };
    const QImage before = Page(data, ReportPageKind::Hrv, kColour);
    for (int x0 : kChartLeft) EXPECT_NE(inside(before, x0), QColor(Qt::white)) << x0;

    for (int block : {hrv_index::FftRaw, hrv_index::ArRaw, hrv_index::FftDetrended, hrv_index::ArDetrended}) {
        data.record.hrv.value[block + hrv_index::BandLF] = 0;
        data.record.hrv.value[block + hrv_index::BandHF] = 0;
    }
    const QImage after = Page(data, ReportPageKind::Hrv, kColour);
    for (int x0 : kChartLeft) {
        EXPECT_EQ(inside(after, x0), QColor(Qt::white)) << x0;
        // The red outline at the circle's left end.
        EXPECT_GT(CountColour(after, QRect(x0 + 248, -kSpectrumRow + 84, 5, 3), QColor(255, 0, 0)), 0) << x0;
    }

    // LF only: the whole circle in the LF colour; LF equal to HF: two halves.
    data.record.hrv.value[int{hrv_index::FftRaw} + hrv_index::BandLF] = 5;
    data.record.hrv.value[int{hrv_index::ArRaw} + hrv_index::BandLF] = 5;
    data.record.hrv.value[int{hrv_index::ArRaw} + hrv_index::BandHF] = 5;
    const QImage shares = Page(data, ReportPageKind::Hrv, kColour);
    const int fft = kChartLeft[0], ar = kChartLeft[1], y = -kSpectrumRow + 85;
    EXPECT_EQ(QColor(shares.pixel(fft + 265, y)), QColor(255, 153, 153));
    EXPECT_EQ(QColor(shares.pixel(fft + 300, y + 30)), QColor(255, 153, 153));
    EXPECT_EQ(QColor(shares.pixel(ar + 300, y - 30)), QColor(255, 153, 153));  // upper half: LF
    EXPECT_EQ(QColor(shares.pixel(ar + 300, y + 30)), QColor(255, 204, 204));  // lower half: HF
}

TEST_F(ReportPrinterTest, NumbersThatAreNoNumbersDrawWithoutHarm) {
    ReportData data = Load(Serials()[2]);
    const float nan = std::nanf("");
    for (float& v : data.record.hrv.value) v = nan;
    data.record.gain = nan;
    data.samples[100] = nan;
    data.samples[102] = 1e30f;
    data.spectra[0][3] = std::numeric_limits<float>::infinity();
    ExpectPagesWithoutCurves(data);
}

TEST_F(ReportPrinterTest, APdfHoldsTwoPagesPerRecord) {
    TempFolder folder("vireon-report-pdf");
    const fs::path file = folder.Path() / "report.pdf";
    {
        QPdfWriter writer(QString::fromStdString(file.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const CReportPrinter printer(kColour);
        for (size_t r = 0; r < Serials().size(); ++r)
            printer.PrintRecord(painter, writer, Load(Serials()[r]), r > 0);
        // The page at true size: 2100 units are 210 mm of the writer's resolution.
        EXPECT_NEAR(PrintableTarget(writer).width(), 210.0 / 25.4 * writer.resolution(), 1.0);
    }
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2 * Serials().size());
}

TEST_F(ReportPrinterTest, APictureIsThePageInItsStylesFonts) {
    const ReportData data = Load(Serials()[0]);
    const QImage printed = Page(data, ReportPageKind::Hrv, kColour);
    EXPECT_EQ(CReportPrinter(kColour).RenderPicture(data, ReportPageKind::Hrv, QSize(2100, 2900)), printed);

    const QImage picture = CReportPrinter({ReportFontSet::Picture, ReportColourSet::Colour})
                               .RenderPicture(data, ReportPageKind::Hrv, QSize(2100, 2900));
    ASSERT_EQ(picture.size(), QSize(2100, 2900));
    // Same frames, other fonts: the printed title is larger than the picture's.
    EXPECT_TRUE(DarkNear(picture, 1000, 80, 1));
    EXPECT_TRUE(DarkNear(picture, kChartLeft[0], -kTopRow + 200, 1));
    const QRect title(QPoint(700, 10), QPoint(1300, 45));
    EXPECT_GT(CountDark(printed, title), CountDark(picture, title));
    EXPECT_GT(CountDark(picture, title), 0);
    EXPECT_EQ(picture.pixel(5, 2895), QColor(Qt::white).rgb());
}

}  // namespace
}  // namespace vireon::test
