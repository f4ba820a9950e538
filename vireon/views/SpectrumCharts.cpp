/*
 * Draws the spectrum page onto any QPainter. PaintSpectrumPage lays the page ground, then builds
 * one SpectrumChart for the FFT spectrum and one for the AR spectrum, picking the raw or detrended
 * spectra and value blocks by `detrended`. It hands each chart to PaintSpectrumChart at the origin
 * FftChartOrigin or ArChartOrigin gives. Each chart draws its frame, labels and LF/HF pie, then
 * the red curve, the band columns and the curve again. Both charts take the same record maximum,
 * so their power axes carry one scale; the measurement table and band-range labels follow at fixed
 * positions.
 */
#include "vireon/views/SpectrumCharts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/views/ChartDrawing.h"

namespace vireon {

namespace {

using chart::Anchor;
using chart::Text;

// Where the page ground's dividing lines sit, handed to chart::PageGround.
constexpr int kDividerY = 400;
constexpr int kDividerX = 280;
constexpr QPointF kTable{320, 410};
constexpr QPointF kLabels{40, 410};
constexpr double kPlot = chart::kSpectrumPlot;
// Horizontal scale: a 50 px tick step is 0.1 Hz, so the five labelled ticks read 0.1 to 0.5, and a
// band edge e in Hz falls at column e * 500.
constexpr double kPxPerHz = 500.0;
constexpr double kFullTurn = 6.28314;  // radians of the whole pie

// Width 0 gives a cosmetic pen, one device pixel wide whatever the painter's transform.
QPen Pen(const QColor& colour) { return QPen(colour, 0); }

// The power axis: `unit` is the value of every tenth tick (50 px). K, the whole
// quarter of the maximum, when there is one; else a fifth of the maximum itself.
struct PowerScale {
    double unit;
    bool whole;
};

// Example: maximum 100 gives k 25, so the ticks read 25, 50, ... 125 as integers. Maximum 3 gives
// k 0 and unit 0.6, with labels 0.60 to 3.00. A maximum of zero or below falls back to 0.2, so the
// pixel scale never divides by zero.
PowerScale ScaleOf(float maximum) {
    const int k = static_cast<int>(0.25f * maximum);
    if (k > 0) return {static_cast<double>(k), true};
    return {maximum > 0.0f ? maximum / 5.0 : 0.2, false};
}

void DrawPie(QPainter& p, QPointF origin, float lf, float hf) {
    // A 50 px square 200 px right of the plot's top-left corner, with its LF and HF labels at x +
    // 230.
    const QRectF square(origin.x() + 200, origin.y(), 50, 50);
    p.setPen(Pen(Qt::black));
    const float sum = lf + hf;
    // A zero, negative, NaN or infinite sum leaves just an empty circle; the negated comparison is
    // what also catches NaN.
    if (!(sum > 0.0f) || !std::isfinite(sum)) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square);
    } else {
        const double fraction = static_cast<double>(lf) / sum;
        // Qt pie angles are in sixteenths of a degree, counter-clockwise from three o'clock.
        // Example: lf 1 and hf 1 give fraction 0.5, about 180 degrees, and lfSpan 2880, so LF
        // fills the first half and HF the rest.
        const double degrees = fraction * kFullTurn * 180.0 / std::numbers::pi;
        // Clamped so that a negative LF, or one larger than the sum, cannot give a span outside
        // one turn.
        const int lfSpan = std::clamp(static_cast<int>(std::lround(degrees * 16.0)), 0, 360 * 16);
        // An empty slice is skipped, so an all-LF or all-HF pie is a single full-circle slice.
        if (lfSpan > 0) {
            p.setBrush(chart::kLfBand);
            p.drawPie(square, 0, lfSpan);
        }
        if (lfSpan < 360 * 16) {
            p.setBrush(chart::kHfBand);
            p.drawPie(square, lfSpan, 360 * 16 - lfSpan);
        }
        p.setBrush(Qt::NoBrush);
    }
    p.setFont(chart::Font(chart::kSmallHeight));
    Text(p, {origin.x() + 230, origin.y() + 10}, QStringLiteral("LF"));
    Text(p, {origin.x() + 230, origin.y() + 25}, QStringLiteral("HF"));
}

// The curve's height at pixel column `column` of the plot (linear between bins);
// none outside bins 1 .. N/2 - 1.
std::optional<double> CurveAt(const SpectrumChart& c, int column) {
    // Inverts the curve's placing of bin b at column b * 500 / n. Example: n 1024 and column 100
    // give bin 204.8, read as 0.2 of bin 204 plus 0.8 of bin 205.
    const double bin = column * static_cast<double>(c.n) / kPxPerHz;
    const double last = static_cast<double>(c.spectrum.size()) - 1.0;
    // Bin 0 is never used, matching the curve, which starts at bin 1.
    if (bin < 1.0 || bin > last) return std::nullopt;
    const size_t low = static_cast<size_t>(bin);
    // Reached only when bin equals the last index exactly, where there is no right neighbour to
    // blend with.
    if (low + 1 >= c.spectrum.size()) return c.spectrum[low];
    const double w = bin - static_cast<double>(low);
    return c.spectrum[low] * (1.0 - w) + c.spectrum[low + 1] * w;
}

}  // namespace

void PaintSpectrumChart(QPainter& p, QPointF origin, const SpectrumChart& c) {
    const double x0 = origin.x(), y0 = origin.y();
    const double bottom = y0 + kPlot;
    const PowerScale scale = ScaleOf(c.maximum);
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 125, y0 - 40}, c.title, Anchor::TopCentre);
    Text(p, {x0 + 125, y0 - 25}, c.subtitle, Anchor::TopCentre);

    const QPointF axes[] = {{x0, y0}, {x0, bottom}, {x0 + kPlot, bottom}};
    p.drawPolyline(axes, 3);
    // A tick every 5 px on both axes, with a long tick at each tenth (each labelled 50 px step).
    chart::TicksBelow(p, x0, bottom, 5.0, 50, 10);
    chart::TicksBeside(p, x0, bottom, 5.0, 50, 10);
    p.setFont(chart::Font(chart::kSmallHeight));
    for (int k = 1; k <= 5; ++k) {
        Text(p, {x0 + 50.0 * k, bottom + chart::kLongTick + 1}, QString::number(0.1 * k, 'f', 1),
             Anchor::TopCentre);
        const QString power = scale.whole ? QString::number(static_cast<int>(scale.unit) * k)
                                          : QString::number(scale.unit * k, 'f', 2);
        Text(p, {x0 - chart::kLongTick - 2, bottom - 50.0 * k}, power, Anchor::MiddleRight);
    }
    p.setFont(chart::Font(chart::kTextHeight));
    // The small "2" fills the gap after "ms", raised toward the top of the turned text.
    chart::UpwardText(p, {x0 - 70, y0 + 170}, QStringLiteral("PSD ( ms  / Hz)"));
    // Measured in the label's own font, before the font shrinks; measuring after the setFont below
    // would misplace the 2.
    const double gap = QFontMetricsF(p.font()).horizontalAdvance(QStringLiteral("PSD ( ms"));
    p.setFont(chart::Font(chart::kSmallHeight - 2));
    chart::UpwardText(p, {x0 - 70, y0 + 170 - gap - 1}, QStringLiteral("2"));
    p.setFont(chart::Font(chart::kTextHeight));
    Text(p, {x0 + 80, y0 + 290}, QStringLiteral("Frequency (Hz)"));

    // The pie depends only on the LF and HF powers, so it is drawn even when there is no spectrum.
    DrawPie(p, origin, c.lf, c.hf);

    // With no spectrum or fewer than two values, the frame and pie stay but no curve or bands are
    // drawn.
    if (c.n <= 0 || c.spectrum.size() < 2) return;
    const double pxPerValue = 50.0 / scale.unit;
    QPolygonF curve;
    for (size_t bin = 1; bin < c.spectrum.size(); ++bin) {
        // Bin b goes to column b * 500 / n. Example: n 1024 puts bin 205 at about 100 px.
        curve << QPointF(x0 + bin * kPxPerHz / c.n, bottom - c.spectrum[bin] * pxPerValue);
    }
    p.setPen(Pen(Qt::red));
    // First pass of the curve; the band columns may paint over it, so it is drawn again at the
    // end.
    p.drawPolyline(curve);
    // The bands, column by column from the baseline up to the curve.
    const std::pair<std::pair<float, float>, QColor> bands[] = {
        {{c.bands.VLF1, c.bands.VLF2}, chart::kVlfBand},
        {{c.bands.LF1, c.bands.LF2}, chart::kLfBand},
        {{c.bands.HF1, c.bands.HF2}, chart::kHfBand},
    };
    for (const auto& [edges, colour] : bands) {
        p.setPen(Pen(colour));
        // Edges in Hz become columns by truncation, and the upper edge's column is left out.
        // Example: edges 0.1 and 0.2 shade columns 50 to 99.
        const int first = static_cast<int>(edges.first * kPxPerHz);
        const int last = static_cast<int>(edges.second * kPxPerHz);
        for (int column = first; column < last; ++column) {
            const std::optional<double> value = CurveAt(c, column);
            // Columns outside the spectrum's bins draw nothing.
            if (!value) continue;
            const double top = bottom - *value * pxPerValue;
            // A curve at or within a pixel of the baseline leaves no room for a line.
            if (top >= bottom - 1) continue;
            // Starting one pixel above the baseline keeps the black axis visible under the
            // shading.
            p.drawLine(QPointF(x0 + column, bottom - 1), QPointF(x0 + column, top));
        }
    }
    p.setPen(Pen(Qt::red));
    // Redrawn on top so the curve shows over the band shading.
    p.drawPolyline(curve);
}

QPointF FftChartOrigin(int width) {
    // Centres each chart in its half of the page and shifts it 15 px right. Example: width 800
    // gives h 75, so the FFT chart starts at (90, 75) and the AR chart at (490, 75).
    const int h = (width / 2 - chart::kSpectrumPlot) / 2;
    return QPointF(h + 15, h);
}

QPointF ArChartOrigin(int width) {
    const int h = (width / 2 - chart::kSpectrumPlot) / 2;
    return QPointF(width / 2 + h + 15, h);
}

namespace {

void DrawTable(QPainter& p, const HrvResult& hrv) {
    const double x0 = kTable.x(), y0 = kTable.y();
    constexpr double kName = 10, kUnit = 380;
    constexpr double kColumns[4] = {140, 200, 270, 330};  // centres: non-detrend FFT, AR, detrend FFT, AR
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 200, y0}, QStringLiteral("Frequency Domain Measurements"), Anchor::TopCentre);
    p.drawLine(QPointF(x0 + kName, y0 + 18), QPointF(x0 + kUnit + 40, y0 + 18));
    p.setFont(chart::Font(chart::kTextHeight));
    Text(p, {x0 + kName, y0 + 30}, QStringLiteral("Variable"));
    Text(p, {(x0 + kColumns[0] + x0 + kColumns[1]) / 2, y0 + 24}, QStringLiteral("Non-detrend"),
         Anchor::TopCentre);
    Text(p, {(x0 + kColumns[2] + x0 + kColumns[3]) / 2, y0 + 24}, QStringLiteral("Detrend"),
         Anchor::TopCentre);
    for (int i = 0; i < 4; ++i)
        Text(p, {x0 + kColumns[i], y0 + 39}, i % 2 == 0 ? QStringLiteral("FFT") : QStringLiteral("AR"),
             Anchor::TopCentre);
    Text(p, {x0 + kUnit, y0 + 30}, QStringLiteral("Units"));

    using namespace hrv_index;
    struct Row {
        const char* name;
        int offset;  // inside each block of seven values
        const char* unit;
    };
    constexpr Row rows[] = {
        {"VLF power", BandVLF, "ms"},     {"LF power", BandLF, "ms"},  {"HF power", BandHF, "ms"},
        {"Total power", BandTotal, "ms"}, {"LF norm", BandLFnu, "nu"}, {"HF norm", BandHFnu, "nu"},
        {"LF/HF", BandLFHF, ""},
    };
    // Start of each method's block of seven values, in the column order of kColumns; block plus
    // row offset picks a cell.
    constexpr int kBlocks[4] = {FftRaw, ArRaw, FftDetrended, ArDetrended};
    double y = y0 + 60;
    for (const Row& row : rows) {
        Text(p, {x0 + kName, y}, QString::fromLatin1(row.name));
        for (int i = 0; i < 4; ++i) {
            const std::string text = HrvValueText(hrv, kBlocks[i] + row.offset);
            Text(p, {x0 + kColumns[i], y}, QString::fromStdString(text), Anchor::TopCentre);
        }
        const QString unit = QString::fromLatin1(row.unit);
        // Offsets up to BandHF get their unit through SquaredUnit; the others are drawn as plain
        // text.
        if (row.offset <= BandHF)
            chart::SquaredUnit(p, {x0 + kUnit, y}, unit);
        else
            Text(p, {x0 + kUnit, y}, unit);
        y += 15;
    }
}

void DrawBandLabels(QPainter& p) {
    // Only the band names, '~' and 'Hz' are drawn here. The page's edge edits sit at x 95 and 165
    // on these rows, at y 438, 463 and 488, and the AR order edit sits beside the last line.
    const double x0 = kLabels.x(), y0 = kLabels.y();
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 15, y0}, QStringLiteral("Frequency Band Range"));
    p.setFont(chart::Font(chart::kTextHeight));
    const std::pair<const char*, double> bands[] = {{"VLF", 30}, {"LF", 55}, {"HF", 80}};
    for (const auto& [name, below] : bands) {
        Text(p, {x0 + 15, y0 + below}, QString::fromLatin1(name));
        // A fixed page x rather than one offset from kLabels, so it falls between the two edge
        // edits.
        Text(p, {155, y0 + below}, QStringLiteral("~"), Anchor::TopCentre);
        Text(p, {220, y0 + below}, QStringLiteral("Hz"));
    }
    Text(p, {x0 + 15, y0 + 110}, QStringLiteral("The Order of AR Model"));
}

}  // namespace

void PaintSpectrumPage(QPainter& painter, QSize size, const RecordEntry* record, bool detrended) {
    chart::PageGround(painter, size, kDividerY, kDividerX);
    if (record == nullptr) return;
    const RecordEntry& r = *record;
    // Each spectrum holds N/2 values; an N of zero or below gives empty spans.
    const size_t half = r.hrv.N > 0 ? static_cast<size_t>(r.hrv.N / 2) : 0;
    const auto spectrum = [&](SpectrumIndex which) {
        const float* values = r.pSpectra[static_cast<size_t>(which)];
        // A missing spectrum becomes an empty span, which PaintSpectrumChart treats as nothing to
        // plot.
        return values != nullptr ? std::span<const float>(values, half) : std::span<const float>();
    };
    const QString subtitle = detrended ? QStringLiteral("(Detrend)") : QStringLiteral("(Non-detrend)");
    // Start of the value block of the series shown; the BandLF and BandHF offsets inside it give
    // the pie's powers.
    const int fft = detrended ? hrv_index::FftDetrended : hrv_index::FftRaw;
    const int ar = detrended ? hrv_index::ArDetrended : hrv_index::ArRaw;
    // One maximum for both charts, so the FFT and AR curves share a power scale.
    const float maximum = r.hrv.value[hrv_index::SpectrumMaximum];
    const SpectrumChart fftChart{QStringLiteral("FFT - Power Spectral"),
                                 subtitle,
                                 spectrum(detrended ? kFftDetrended : kFftRaw),
                                 r.hrv.N,
                                 maximum,
                                 r.hrv.value[fft + hrv_index::BandLF],
                                 r.hrv.value[fft + hrv_index::BandHF],
                                 r.config};
    const SpectrumChart arChart{QStringLiteral("AR - Power Spectral"),
                                subtitle,
                                spectrum(detrended ? kArDetrended : kArRaw),
                                r.hrv.N,
                                maximum,
                                r.hrv.value[ar + hrv_index::BandLF],
                                r.hrv.value[ar + hrv_index::BandHF],
                                r.config};
    PaintSpectrumChart(painter, FftChartOrigin(size.width()), fftChart);
    PaintSpectrumChart(painter, ArChartOrigin(size.width()), arChart);
    DrawTable(painter, r.hrv);
    DrawBandLabels(painter);
}

}  // namespace vireon
