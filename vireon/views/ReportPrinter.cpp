/*
 * Draws a record's two report pages from a ReportData onto any painter. DrawPage maps the painter
 * to page units, clips the page and fills it white, then hands over to DrawEcgPage or DrawHrvPage.
 * Those build the style's fonts on each call and place blocks at fixed unit positions through
 * helpers that each set the font and pen they need on the shared painter. PrintRecord puts both
 * pages on consecutive device pages at true size, while RenderPicture stretches one page over an
 * image; save and restore pairs return the caller's painter unchanged.
 */
#include "vireon/views/ReportPrinter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <QPolygonF>

#include "vireon/analysis/ReportData.h"
#include "vireon/analysis/ReportTexts.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/views/ReportCharts.h"
#include "vireon/views/ReportPainting.h"

namespace vireon {

namespace {

using report::Align;
using report::Box;
using report::ClippedText;
using report::Line;
using report::Text;

// The ECG strips: 20 of 15 seconds, every second sample drawn.
constexpr int kStrips = 20;
constexpr int kStripSamples = 3750;
// This is half of kStripSamples, since every second sample is drawn. Each point advances x by one
// unit, so a strip starting at x 60 ends at 1934, inside the box that ends at 1950.
constexpr int kStripPoints = 1875;

const QString kFooter = QStringLiteral("Vireon 3.0 Handheld ECG");

struct PageFonts {
    QFont ecgTitle, information, hrvTitle, hrvFooter, resultsTitle, resultsText, tableTitle, tableCell,
        superscript, finding;
};

// The ECG title, information and finding fonts are the same in both sets. The picture set builds
// its table fonts from negative heights, so they take MakeFont's character-height path.
PageFonts FontsFor(ReportFontSet set) {
    using report::MakeFont;
    const QString sans = QStringLiteral("MS Sans Serif"), arial = QStringLiteral("Arial");
    PageFonts f;
    f.ecgTitle = MakeFont(sans, 34, 17, true);
    f.information = MakeFont(sans, 30, 15, false);
    f.finding = MakeFont(sans, 34, 17, true);
    if (set == ReportFontSet::Printing) {
        f.hrvTitle = MakeFont(sans, 34, 17, true);
        f.hrvFooter = MakeFont(sans, 28, 14, true);
        f.resultsTitle = MakeFont(sans, 40, 20, true);
        f.resultsText = MakeFont(sans, 28, 14, true);
        f.tableTitle = MakeFont(sans, 32, 16, true);
        f.tableCell = MakeFont(sans, 28, 14, true);
        f.superscript = MakeFont(sans, 18, 9, false);
    } else {
        f.hrvTitle = MakeFont(sans, 16, 8, true);
        f.hrvFooter = MakeFont(sans, 14, 7, true);
        f.resultsTitle = MakeFont(sans, 20, 10, false);
        f.resultsText = MakeFont(sans, 14, 7, false);
        f.tableTitle = MakeFont(arial, -35, 0, false);
        f.tableCell = MakeFont(arial, -35, 0, false);
        f.superscript = MakeFont(arial, -28, 0, false);
    }
    return f;
}

// Stored text goes through PlainText, so a control character in a name or date is drawn as a
// blank.
QString Core(const std::string& text) { return report::PlainText(FromCore(text)); }

// The logo, 208 x 76 units with its top-left corner at (x, y): a framed trace of
// one heartbeat and the product's name. Greys only in the grey set.
void DrawLogo(QPainter& p, int x, int y, ReportColourSet colours) {
    const bool colour = colours == ReportColourSet::Colour;
    const QColor ink = colour ? QColor(0, 70, 140) : QColor(60, 60, 60);
    const QColor trace = colour ? QColor(200, 0, 0) : QColor(0, 0, 0);
    p.save();
    p.setPen(QPen(ink, 3));
    p.setBrush(Qt::white);
    // The frame sits 2 units inside the logo on each side; y falls downward, so its bottom is y -
    // 74.
    p.drawRoundedRect(report::Area(x + 2, y - 2, x + 206, y - 74), 10, 10);
    // One beat: baseline, P wave, QRS, T wave.
    const std::array<QPointF, 12> beat = {{{8, 38},
                                           {22, 38},
                                           {27, 44},
                                           {32, 38},
                                           {38, 38},
                                           {42, 33},
                                           {48, 66},
                                           {54, 20},
                                           {58, 38},
                                           {66, 38},
                                           {74, 47},
                                           {84, 38}}};
    QPolygonF polyline;
    // Beat points are measured up from the logo's bottom edge: (48, 66) lands at (x + 48, y - 10),
    // the QRS peak near the top.
    for (const QPointF& point : beat) polyline << QPointF(x + point.x(), y - 76 + point.y());
    p.setPen(QPen(trace, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline);
    p.setPen(ink);
    p.setFont(report::MakeFont(QStringLiteral("Arial"), -34, 0, true));
    Text(p, x + 92, y - 14, QStringLiteral("Vireon"));
    p.setFont(report::MakeFont(QStringLiteral("Arial"), -14, 0, false));
    Text(p, x + 93, y - 52, QStringLiteral("Handheld ECG"));
    p.restore();
}

// The information block at (x0, y0): three columns of three rows, the values
// clipped to their columns.
void DrawInformation(QPainter& p, int x0, int y0, const ReportData& data, const QFont& font) {
    Box(p, x0, y0, x0 + 1900, y0 - 200);
    p.setFont(font);
    const UserRecord& user = data.user;
    const RecordEntry& record = data.record;
    struct Column {
        int label, colon, value, end;
        std::array<const char*, 3> labels;
        std::array<const std::string*, 3> values;
    };
    const std::array<Column, 3> columns = {{
        {35, 135, 165, 790, {"Name", "ID", "DOB"}, {&user.name, &user.id, &user.dob}},
        {800, 920, 950, 1290, {"Sex", "Weight", "Height"}, {&user.sex, &user.weight, &user.height}},
        {1300,
         1530,
         1560,
         1890,
         {"Filename", "Measure Date", "Measure Time"},
         {&record.filename, &record.date, &record.time}},
    }};
    const std::array<int, 3> rows = {y0 - 20, y0 - 80, y0 - 140};
    for (const Column& c : columns) {
        for (size_t r = 0; r < rows.size(); ++r) {
            Text(p, x0 + c.label, rows[r], QString::fromLatin1(c.labels[r]));
            Text(p, x0 + c.colon, rows[r], QStringLiteral(":"));
            // The clip runs from the start of the value to the end of its column over the whole
            // box height. A long value stops just before the next column's label, at 790 against
            // the label at 800.
            ClippedText(p, x0 + c.value, rows[r], Core(*c.values[r]),
                        report::Area(x0 + c.value, y0 - 2, x0 + c.end, y0 - 198));
        }
    }
}

// The title is centred on 475. The values are right-aligned at 425 and 850, and their units are
// right-aligned 50 units further on, so each number ends just before its unit.
void DrawTimeDomainTable(QPainter& p, int x0, int y0, const HrvResult& hrv, const PageFonts& fonts) {
    p.setFont(fonts.tableTitle);
    Text(p, x0 + 475, y0, QStringLiteral("Time Domain Measurements"), Align::Centre);
    Line(p, x0, y0 - 50, x0 + 900, y0 - 50);
    p.setFont(fonts.tableCell);
    Text(p, x0, y0 - 60, QStringLiteral("Variable"));
    Text(p, x0 + 475, y0 - 60, QStringLiteral("Non-detrend Value"), Align::Right);
    Text(p, x0 + 900, y0 - 60, QStringLiteral("Detrend Value"), Align::Right);
    Line(p, x0, y0 - 100, x0 + 900, y0 - 100);
    for (size_t i = 0; i < kTimeDomainRows.size(); ++i) {
        const TimeDomainRow& row = kTimeDomainRows[i];
        const double y = y0 - 110 - 40.0 * i;
        // Only the NN50 row passes true as TableValueText's third argument, and it does so for
        // both its columns.
        const bool whole = row.value == hrv_index::NN50;
        const QString unit = QString::fromUtf8(TableUnitOf(row.value).text);
        Text(p, x0, y, QString::fromLatin1(row.name));
        Text(p, x0 + 425, y, QString::fromStdString(TableValueText(hrv, row.value, whole)), Align::Right);
        Text(p, x0 + 475, y, unit, Align::Right);
        // A negative detrend index marks a row that has no detrended measure. It shows "---",
        // still followed by the unit.
        const QString detrended = row.detrendValue < 0
                                      ? QStringLiteral("---")
                                      : QString::fromStdString(TableValueText(hrv, row.detrendValue, whole));
        Text(p, x0 + 850, y, detrended, Align::Right);
        Text(p, x0 + 900, y, unit, Align::Right);
    }
}

void DrawFrequencyDomainTable(QPainter& p, int x0, int y0, const HrvResult& hrv, const PageFonts& fonts) {
    p.setFont(fonts.tableTitle);
    Text(p, x0 + 475, y0, QStringLiteral("Frequency Domain Measurements"), Align::Centre);
    Line(p, x0, y0 - 50, x0 + 900, y0 - 50);
    p.setFont(fonts.tableCell);
    // The width of "Non-detrend" sizes both group underlines and the AR column positions, so the
    // header lines up in either font set.
    const double w = report::TextWidth(p, QStringLiteral("Non-detrend"));
    Text(p, x0, y0 - 60, QStringLiteral("Variable"));
    Text(p, x0 + 375, y0 - 51, QStringLiteral("Non-detrend"), Align::Centre);
    Text(p, x0 + 650, y0 - 51, QStringLiteral("Detrend"), Align::Centre);
    Text(p, x0 + 900, y0 - 60, QStringLiteral("Units"), Align::Right);
    // Each underline is centred on its group label and is w + 20 long: for w = 180 it runs from x0
    // + 275 to x0 + 475.
    Line(p, x0 + 365 - w / 2, y0 - 75, x0 + 385 + w / 2, y0 - 75);
    Line(p, x0 + 640 - w / 2, y0 - 75, x0 + 660 + w / 2, y0 - 75);
    // Right ends of the four value columns.
    const std::array<double, 4> columns = {x0 + 345.0, x0 + 380 + w / 2, x0 + 620.0, x0 + 655 + w / 2};
    const std::array<const char*, 4> heads = {"FFT", "AR", "FFT", "AR"};
    // The column heads hang from y0 - 76, just under the underlines at y0 - 75. With w = 180 the
    // AR heads end at x0 + 470, 5 units short of the underline's end.
    for (size_t c = 0; c < columns.size(); ++c)
        Text(p, columns[c], y0 - 76, QString::fromLatin1(heads[c]), Align::Right);
    Line(p, x0, y0 - 100, x0 + 900, y0 - 100);
    for (size_t i = 0; i < kFrequencyDomainRows.size(); ++i) {
        const FrequencyDomainRow& row = kFrequencyDomainRows[i];
        const double y = y0 - 110 - 40.0 * i;
        Text(p, x0, y, QString::fromLatin1(row.name));
        for (size_t c = 0; c < columns.size(); ++c)
            Text(p, columns[c], y,
                 QString::fromStdString(TableValueText(hrv, kSpectrumBlocks[c] + row.offset)), Align::Right);
        // The unit is taken from the first block only, so all four columns share it.
        const TableUnit unit = TableUnitOf(kSpectrumBlocks[0] + row.offset);
        Text(p, x0 + 890, y, QString::fromUtf8(unit.text), Align::Right);
        // A squared unit ends at 890, and its "2" in the smaller font ends at 900 with the same
        // top, so it sits raised. The cell font is set back for the next row.
        if (unit.squared) {
            p.setFont(fonts.superscript);
            Text(p, x0 + 900, y, QStringLiteral("2"), Align::Right);
            p.setFont(fonts.tableCell);
        }
    }
}

void DrawResults(QPainter& p, int x0, int y0, const ReportData& data, const PageFonts& fonts) {
    // Three boxes one unit apart give a three-line border whatever the pen width.
    for (int inset = 0; inset <= 2; ++inset)
        Box(p, x0 + inset, y0 - inset, x0 + 1900 - inset, y0 - 730 + inset);
    Line(p, x0, y0 - 70, x0 + 1900, y0 - 70);
    Line(p, x0 + 950, y0 - 70, x0 + 950, y0 - 540);
    Line(p, x0, y0 - 540, x0 + 1900, y0 - 540);
    p.setFont(fonts.resultsTitle);
    Text(p, x0 + 950, y0 - 20, QStringLiteral("HRV Analysis Results"), Align::Centre);

    const RecordEntry& record = data.record;
    DrawTimeDomainTable(p, x0 + 25, y0 - 80, record.hrv, fonts);
    DrawFrequencyDomainTable(p, x0 + 975, y0 - 80, record.hrv, fonts);

    p.setFont(fonts.resultsText);
    const AnalysisConfig& config = record.config;
    const QString method = QStringLiteral("Detrend method :");
    Text(p, x0 + 25, y0 - 550, method);
    // The method text starts 10 units after the label's measured width, so it follows the label in
    // either font set.
    Text(p, x0 + 25 + report::TextWidth(p, method) + 10, y0 - 550,
         QString::fromStdString(DetrendMethodText(config)));
    const std::array<const char*, 3> bands = {"VLF", "LF", "HF"};
    const std::array<std::array<float, 2>, 3> limits = {
        {{config.VLF1, config.VLF2}, {config.LF1, config.LF2}, {config.HF1, config.HF2}}};
    for (size_t b = 0; b < bands.size(); ++b) {
        const int y = y0 - 550 - 30 * static_cast<int>(b);
        Text(p, x0 + 975, y, QString::fromLatin1(bands[b]));
        Text(p, x0 + 1030, y, QStringLiteral(":"));
        Text(p, x0 + 1060, y, QString::fromStdString(BandLimitsText(limits[b][0], limits[b][1])));
        Text(p, x0 + 1250, y, QStringLiteral("Hz"));
    }
    Text(p, x0 + 975, y0 - 660, QStringLiteral("The Order of AR Model :"));
    Text(p, x0 + 1325, y0 - 660, QString::number(config.AROrder));
}

// The finding's words: line feeds count as blanks, runs of blanks as one; other
// white space (a carriage return) stays inside its word.
std::vector<QString> FindingWords(QString text) {
    // For "a\r\nb  c" this gives "a\r", "b" and "c"; an empty or all-blank finding gives no words.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    std::vector<QString> words;
    while (!text.isEmpty()) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            words.push_back(text);
            break;
        }
        words.push_back(text.left(blank));
        text = text.mid(blank + 1).trimmed();
    }
    return words;
}

void DrawFinding(QPainter& p, int x0, int y0, const ReportData& data, const QFont& font) {
    for (int inset = 0; inset <= 2; ++inset)
        Box(p, x0 + inset, y0 - inset, x0 + 1900 - inset, y0 - 400 + inset);
    p.setFont(font);
    Text(p, x0 + 20, y0 - 10, QStringLiteral("FINDING:"));
    Line(p, x0 + 20, y0 - 40, x0 + 170, y0 - 40);
    Line(p, x0 + 20, y0 - 41, x0 + 170, y0 - 41);

    // Lines shorter than 1850 units; what does not fit in the box is cut off.
    const QRectF inside = report::Area(x0 + 3, y0 - 3, x0 + 1897, y0 - 397);
    // Line tops start 70 units below the box top and step down 30 units. Lines past the bottom are
    // clipped by the rectangle that stays 3 units clear of the border.
    int written = 0;
    QString line;
    auto write = [&] {
        // PlainText turns the carriage returns and tabs kept inside words into blanks before
        // drawing.
        ClippedText(p, x0 + 20, y0 - 70 - 30 * written, report::PlainText(line), inside);
        ++written;
    };
    for (const QString& word : FindingWords(FromCore(data.record.finding))) {
        if (line.isEmpty()) {
            line = word;
        } else if (report::TextWidth(p, line) + report::TextWidth(p, word) < 1850) {
            line += QLatin1Char(' ') + word;
        } else {
            write();
            line = word;
        }
    }
    if (!line.isEmpty()) write();
}

// The strip's points: every second sample from `first`, 50 units per millivolt
// times the gain, truncated; none past the end of the recording.
QPolygonF StripPoints(const std::vector<float>& samples, size_t first, int x, int baseline, double gain) {
    QPolygonF points;
    for (int j = 0; j < kStripPoints; ++j) {
        const size_t index = first + 2 * static_cast<size_t>(j);
        if (index >= samples.size()) break;
        // With gain 2, a sample of 1.5 mV gives 150 units above the baseline; the int cast
        // truncates, so 150.9 gives 150.
        double v = 50.0 * gain * samples[index];
        // A non-finite value is drawn on the baseline, and the clamp keeps the trace within 3000
        // units of it; the page clip trims whatever still leaves the page.
        if (!std::isfinite(v)) v = 0;
        v = std::clamp(v, -3000.0, 3000.0);
        points << QPointF(x + j, baseline + static_cast<int>(v));
    }
    return points;
}

}  // namespace

// setTransform replaces any earlier transform. A 1050 by 1450 pixel target gives sx = sy = 0.5 and
// maps (2100, -2900) to (1050, 1450); other aspect ratios stretch the page.
void PreparePainter(QPainter& painter, const QRectF& target) {
    const double sx = target.width() / kReportPageWidth;
    const double sy = target.height() / kReportPageHeight;
    painter.setTransform(QTransform(sx, 0, 0, -sy, target.left(), target.top()));
}

// 254 units make an inch, so at 300 dpi the page is 2100 * 300 / 254 ≈ 2480 by 3425 pixels.
QRectF PrintableTarget(const QPagedPaintDevice& device) {
    // A painter on a printer or a PDF writer starts at the printable area's corner.
    return QRectF(0, 0, kReportPageWidth * device.logicalDpiX() / 254.0,
                  kReportPageHeight * device.logicalDpiY() / 254.0);
}

CReportPrinter::CReportPrinter(ReportStyle style) : style_(style) {}

void CReportPrinter::DrawPage(QPainter& painter, const QRectF& target, const ReportData& data,
                              ReportPageKind page) const {
    painter.save();
    PreparePainter(painter, target);
    // The clip keeps the page's drawing off the rest of the target, and intersecting leaves any
    // clip the caller set in force; save and restore remove both again.
    painter.setClipRect(report::Area(0, 0, kReportPageWidth, -kReportPageHeight), Qt::IntersectClip);
    painter.fillRect(report::Area(0, 0, kReportPageWidth, -kReportPageHeight), Qt::white);
    if (page == ReportPageKind::Ecg)
        DrawEcgPage(painter, data);
    else
        DrawHrvPage(painter, data);
    painter.restore();
}

void CReportPrinter::DrawEcgPage(QPainter& p, const ReportData& data) const {
    const PageFonts fonts = FontsFor(style_.fonts);
    p.save();
    p.setPen(report::UnitPen(p, Qt::black, 3));
    p.setBrush(Qt::white);
    p.setFont(fonts.ecgTitle);
    Text(p, 850, -10, QStringLiteral("Electrocardiogram"));
    Line(p, 150, -55, 1850, -55);
    Line(p, 150, -49, 1850, -49);
    DrawLogo(p, 70, -2590, style_.colours);
    p.setFont(fonts.information);
    Text(p, 300, -2615, kFooter);
    DrawInformation(p, 50, -80, data, fonts.information);
    Box(p, 50, -290, 1950, -2580);

    // A gain that is non-finite, zero or negative is drawn as 1.
    const double gain = std::isfinite(data.record.gain) && data.record.gain > 0 ? data.record.gain : 1.0;
    const int x0 = 50, y0 = -80;
    for (int k = 0; k < kStrips; ++k) {
        // Strip k starts at sample 3750 k, with its baseline 108 k units below -448. Strip 19
        // starts at sample 71250 on a baseline at -2500, above the box bottom at -2580.
        const QPolygonF strip = StripPoints(data.samples, static_cast<size_t>(kStripSamples) * k, x0 + 10,
                                            y0 - 368 - 108 * k, gain);
        // drawPolyline needs two points, so an empty or one-point strip past the end of the
        // recording is skipped.
        if (strip.size() >= 2) p.drawPolyline(strip);
    }
    p.restore();
}

void CReportPrinter::DrawHrvPage(QPainter& p, const ReportData& data) const {
    const PageFonts fonts = FontsFor(style_.fonts);
    p.save();
    p.setPen(report::UnitPen(p, Qt::black));
    p.setBrush(Qt::white);
    Line(p, 150, -55, 1850, -55);
    Line(p, 150, -49, 1850, -49);
    p.setFont(fonts.hrvTitle);
    Text(p, 1000, -10, QStringLiteral("HRV Analysis Report"), Align::Centre);
    DrawLogo(p, 70, -2590, style_.colours);
    p.setFont(fonts.hrvFooter);
    Text(p, 300, -2615, kFooter);
    DrawInformation(p, 50, -80, data, fonts.information);
    DrawResults(p, 50, -290, data, fonts);
    DrawChartsBlock(p, 50, -1030, data, style_);
    // The pen and brush are set again so that the finding uses the black unit pen and white fill,
    // whatever the charts block left on the painter.
    p.setPen(report::UnitPen(p, Qt::black));
    p.setBrush(Qt::white);
    DrawFinding(p, 50, -2190, data, fonts.finding);
    p.restore();
}

void CReportPrinter::PrintRecord(QPainter& painter, QPagedPaintDevice& device, const ReportData& data,
                                 bool newPageFirst) const {
    const QRectF target = PrintableTarget(device);
    // Only records after the first need a fresh sheet; the first draws on the sheet the painter
    // opened with.
    if (newPageFirst) device.newPage();
    DrawPage(painter, target, data, ReportPageKind::Ecg);
    device.newPage();
    DrawPage(painter, target, data, ReportPageKind::Hrv);
}

QImage CReportPrinter::RenderPicture(const ReportData& data, ReportPageKind page, QSize pixels) const {
    QImage picture(pixels, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    DrawPage(painter, QRectF(QPointF(0, 0), QSizeF(pixels)), data, page);
    return picture;
}

}  // namespace vireon
