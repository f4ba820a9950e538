/*
 * Paints the chart block of a report: a tachogram, RR and heart-rate histograms, a scatter of each
 * NN interval against the next, and four spectra each with an LF/HF pie. DrawChartsBlock builds
 * one Series from the report data and hands it, with a ChartPainter carrying the painter and the
 * chosen fonts, to each chart function. Every chart shares the same frame, tick axes and data
 * clip, and y grows upward, so a chart's y0 is the top of its frame and y0 - 375 its bottom. The
 * statistics printed beside the charts come from the record's precomputed HRV values.
 */
#include "vireon/views/ReportCharts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

#include <QLineF>
#include <QPolygonF>
#include <QVector>

#include "vireon/analysis/ReportData.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/views/ReportPainting.h"

namespace vireon {

namespace {

using report::Align;
using report::Box;
using report::Line;
using report::Text;

// The data scales map onto 375 units across and up; kBase puts the foot of bars and spectrum
// curves 5 units above the frame's bottom.
constexpr int kPlot = 375;           // the plot spans this many units each way
constexpr int kBase = 370;           // bars and spectrum values rise from y0 - kBase
constexpr double kTick = 7.5;        // the common frame's tick spacing
constexpr int kFewestSpectrum = 10;  // spectra of this length or shorter draw no curve

// A scaled coordinate truncated to whole units, held where a painter can use it
// (a non-finite or huge value cannot reach the integer conversion).
int Units(double v) {
    // NaN and infinities become 0; other values are clamped to ±100000 and truncated toward zero,
    // so 12.9 gives 12 and -3.7 gives -3.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -100000.0, 100000.0));
}

QString Number(int value) { return QString::number(value); }

QString Format(const char* format, double value) {
    char text[64];
    // Output longer than the 64-byte buffer is cut short, not overrun.
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

struct ChartFonts {
    QFont title, axis, pieLabel, superscript;
};

ChartFonts FontsFor(ReportFontSet set) {
    using report::MakeFont;
    // One font set for printing, another for the screen.
    if (set == ReportFontSet::Printing) {
        const QString family = QStringLiteral("MS Sans Serif");
        return {MakeFont(family, 30, 15, false), MakeFont(family, 15, 7, false),
                MakeFont(family, 20, 10, true), MakeFont(family, 8, 4, false)};
    }
    const QString arial = QStringLiteral("Arial");
    return {MakeFont(arial, -21, 0, false), MakeFont(arial, -21, 0, false), MakeFont(arial, -21, 0, false),
            MakeFont(arial, -14, 0, false)};
}

// The working series of the block: intervals in ms, their flags and beat times.
struct Series {
    std::vector<int32_t> rr, nn;
    std::vector<int64_t> t;
};

Series SeriesOf(const ReportData& data) {
    Series s;
    // Only as many entries as both intervals and types hold are used.
    const size_t n = std::min(data.intervals.size(), data.types.size());
    s.rr.resize(n);
    s.nn.resize(n);
    s.t.resize(n + 1);
    // Sample counts become ms by a factor of 4, and t accumulates beat times, one entry more than
    // the intervals: firstBeat 100 with intervals 200 and 210 gives t = 400, 1200, 2040 and rr =
    // 800, 840.
    s.t[0] = 4 * static_cast<int64_t>(data.record.firstBeat);
    for (size_t i = 0; i < n; ++i) {
        s.rr[i] = 4 * data.intervals[i];
        // The scatter keeps only pairs whose flags are both 1.
        s.nn[i] = data.types[i] == kBeatNormal ? 1 : 0;
        s.t[i + 1] = s.t[i] + s.rr[i];
    }
    return s;
}

class ChartPainter {
public:
    ChartPainter(QPainter& painter, const ChartFonts& fonts) : p_(painter), fonts_(fonts) {}

    // The frame every chart shares, white inside, with its title.
    void Frame(int x0, int y0, const QString& title, int titleY) {
        p_.setPen(report::UnitPen(p_, Qt::black));
        p_.setBrush(Qt::white);
        // Two boxes one unit apart draw a double border, the white brush filling the inside.
        Box(p_, x0, y0, x0 + kChartFrameWidth, y0 - kPlot);
        Box(p_, x0 + 1, y0 - 1, x0 + kChartFrameWidth - 1, y0 - kPlot + 1);
        p_.setFont(fonts_.title);
        // Titles are centred 187 units right of x0, half the plot's width.
        Text(p_, x0 + 187, titleY, title, Align::Centre);
    }

    // Ticks along the bottom edge, numbers at every tenth, the caption below.
    template <typename NumberText>
    void TimeAxis(int x0, int y0, const QString& caption, NumberText numberText) {
        p_.setFont(fonts_.axis);
        // 51 positions 7.5 units apart span 0 to 375; position 0, on the left edge, gets no tick,
        // every tenth gets a 20-unit tick and a number below, the rest 10-unit ticks.
        for (int i = 0; i <= 50; ++i) {
            const int x = x0 + Units(kTick * i);
            if (i >= 1) Line(p_, x, y0 - kPlot, x, y0 - kPlot - (i % 10 == 0 ? 20 : 10));
            if (i % 10 == 0) Text(p_, x, y0 - 400, numberText(i), Align::Centre);
        }
        Text(p_, x0 + 187, y0 - 430, caption, Align::Centre);
    }

    // Ticks along the left edge, numbers at every tenth.
    template <typename NumberText>
    void ValueAxis(int x0, int y0, NumberText numberText) {
        p_.setFont(fonts_.axis);
        // Positions 0 to 49 rise from the bottom edge in 7.5-unit steps; numbers go at 0, 10, 20,
        // 30 and 40, and an empty number text is not drawn.
        for (int j = 0; j <= 49; ++j) {
            const int y = y0 - kPlot + Units(kTick * j);
            if (j >= 1) Line(p_, x0, y, x0 - (j % 10 == 0 ? 10 : 5), y);
            if (j % 10 == 0) {
                const QString text = numberText(j);
                if (!text.isEmpty()) Text(p_, x0 - 12, y0 - 367 + kTick * j, text, Align::Right);
            }
        }
    }

    // Clips data to the inside of a chart's frame while it lives.
    struct PlotClip {
        // The clip is intersected with any already set, and the state saved here is restored when
        // the guard leaves scope; copying is barred so the restore runs once.
        PlotClip(QPainter& p, int x0, int y0) : painter(p) {
            painter.save();
            painter.setClipRect(report::Area(x0 + 1, y0 - 1, x0 + kChartFrameWidth - 1, y0 - kPlot + 1),
                                Qt::IntersectClip);
        }
        ~PlotClip() { painter.restore(); }
        PlotClip(const PlotClip&) = delete;
        PlotClip& operator=(const PlotClip&) = delete;
        QPainter& painter;
    };

    QPainter& p_;
    const ChartFonts& fonts_;
};

void DrawTachogram(ChartPainter& c, int x0, int y0, const ReportData& data, const Series& s) {
    QPainter& p = c.p_;
    c.Frame(x0, y0, QStringLiteral("Tachogram"), y0 + 40);

    // The recording's length in ms gives the time scale.
    int64_t samples = data.record.length > 0 ? data.record.length : static_cast<int64_t>(data.samples.size());
    // Sample counts times 4 give ms, and step is whole seconds per tick: 300000 samples are
    // 1200000 ms, step 24, so the numbers read 0, 240, ..., 1200.
    const int64_t lengthMs = samples * 4;
    const int64_t step = lengthMs / 1000 / 50;  // seconds per tick
    c.TimeAxis(x0, y0, QStringLiteral("Measure Time ( sec )"), [&](int i) {
        if (step > 0 || lengthMs <= 0) return Number(static_cast<int>(i * step));
        // With step 0 the numbers keep one decimal: 10000 samples are 40 s, and tick 10 reads 8.0.
        return Format("%.1f", i * (lengthMs / 1000.0) / 50);  // a recording under 50 seconds
    });

    // Left scale RR 0..1600 ms, right scale heart rate 0..320 bpm.
    constexpr double kRrScale = 0.234375, kHrScale = 1.171875, kStep = 9.375;
    p.setFont(c.fonts_.axis);
    // RR 1600 ms times 0.234375, HR 320 bpm times 1.171875 and 40 steps of 9.375 each make 375
    // units; every fifth tick is labelled, 0 to 1400 ms on the left and 0 to 280 bpm on the right.
    for (int j = 0; j <= 39; ++j) {
        const int y = y0 - kPlot + Units(kStep * j);
        const int length = j % 5 == 0 ? 10 : 5;
        if (j >= 1) {
            Line(p, x0, y, x0 - length, y);
            Line(p, x0 + kChartFrameWidth, y, x0 + kChartFrameWidth + length, y);
        }
        if (j % 5 == 0) {
            const double top = y0 - 367 + kStep * j;
            Text(p, x0 - 15, top, Number(40 * j), Align::Right);
            Text(p, x0 + 400, top, Number(40 * (j / 5)), Align::Left);
        }
    }
    Text(p, x0, y0 + 30, QStringLiteral("RRI"), Align::Centre);
    Text(p, x0, y0 + 18, QStringLiteral("( ms )"), Align::Centre);
    Text(p, x0 + kChartFrameWidth, y0 + 30, QStringLiteral("HR"), Align::Centre);
    Text(p, x0 + kChartFrameWidth, y0 + 18, QStringLiteral("( bpm )"), Align::Centre);

    // A legend: a black line for RRI, a grey one for HR.
    const QColor grey(128, 128, 128);
    p.setPen(report::UnitPen(p, Qt::black));
    Line(p, x0 + 250, y0 - 20, x0 + 280, y0 - 20);
    Text(p, x0 + 285, y0 - 15, QStringLiteral("RRI"));
    p.setPen(report::UnitPen(p, grey));
    Line(p, x0 + 250, y0 - 40, x0 + 280, y0 - 40);
    p.setPen(report::UnitPen(p, Qt::black));
    Text(p, x0 + 285, y0 - 35, QStringLiteral("HR"));

    const size_t count = s.rr.size();
    // Fewer than four intervals or an unknown length leave the axes alone.
    if (count < 4 || lengthMs <= 0) return;
    // Intervals 1 .. count-2: the first and the last are left out.
    QPolygonF rrCurve, hrCurve;
    for (size_t i = 1; i + 2 <= count; ++i) {
        const int x = x0 + Units(static_cast<double>(s.t[i]) * kPlot / static_cast<double>(lengthMs));
        // Each interval is placed at its start time scaled to 375 units, and HR is 60000 / RR in
        // whole bpm: RR 800 ms gives 75 bpm, plotted at 87 units, while the RR itself goes at 187
        // units.
        const int hr = s.rr[i] > 0 ? 60000 / s.rr[i] : 0;
        rrCurve << QPointF(x, y0 - kPlot + Units(s.rr[i] * kRrScale));
        hrCurve << QPointF(x, y0 - kPlot + Units(hr * kHrScale));
    }
    // Only the curves are clipped; axes and labels lie outside the frame.
    ChartPainter::PlotClip clip(p, x0, y0);
    p.setPen(report::UnitPen(p, Qt::black));
    p.drawPolyline(rrCurve);
    p.setPen(report::UnitPen(p, grey));
    p.drawPolyline(hrCurve);
}

// The statistics rows at the top right of a histogram or the scatter.
void StatisticsRow(QPainter& p, int x0, int y, const QString& label, const QString& value,
                   const QString& unit) {
    // Label at +190, colon at +230, value right-aligned to +280, unit at +310.
    Text(p, x0 + 190, y, label);
    Text(p, x0 + 230, y, QStringLiteral(":"));
    Text(p, x0 + 280, y, value, Align::Right);
    Text(p, x0 + 310, y, unit);
}

// A histogram: one bar per non-empty bin, `binX` giving its place; counts scaled so
// that K = (largest count) / 3 reaches 75 units.
template <typename BinX>
void DrawHistogram(ChartPainter& c, int x0, int y0, std::span<const int32_t> bins, int binStep, BinX binX) {
    QPainter& p = c.p_;
    int32_t largest = 0;
    for (int32_t b : bins) largest = std::max(largest, b);
    const int32_t k = largest / 3;
    c.ValueAxis(x0, y0, [&](int j) { return Number((j / 10) * k); });
    p.setFont(c.fonts_.axis);
    Text(p, x0, y0 + 18, QStringLiteral("Samples"), Align::Centre);
    if (k == 0) return;  // fewer than three in the largest bin: no bars
    ChartPainter::PlotClip clip(p, x0, y0);
    p.setPen(report::UnitPen(p, Qt::black));
    QVector<QLineF> bars;
    // Only every binStep-th bin is drawn, each as a vertical line from the kBase foot.
    for (size_t b = 0; b < bins.size(); b += static_cast<size_t>(binStep)) {
        if (bins[b] <= 0) continue;
        const int x = x0 + binX(static_cast<int>(b));
        bars.append(QLineF(x, y0 - kBase, x, y0 - kBase + Units(bins[b] * 75.0 / k)));
    }
    p.drawLines(bars);
}

void DrawHistograms(ChartPainter& c, int xRr, int xHr, int y0, const ReportData& data, const Series& s) {
    QPainter& p = c.p_;
    std::vector<int32_t> rrBins(kRRHistogramBins), hrBins(kHRHistogramBins);
    // Both histograms come from the series through the engine, given the intervals and their NN
    // flags.
    CHrvEngine::RRHistograms(s.rr, s.nn, std::span<int32_t, kRRHistogramBins>(rrBins),
                             std::span<int32_t, kHRHistogramBins>(hrBins));
    const HrvResult& hrv = data.record.hrv;
    auto whole = [&](int index) { return QString::fromStdString(HrvValueText(hrv, index)); };

    c.Frame(xRr, y0, QStringLiteral("RRI Histogram"), y0 + 40);
    c.TimeAxis(xRr, y0, QStringLiteral("RRI ( ms )"), [](int i) { return Number(30 * i); });
    // The first 1500 RR bins, every fourth, go at b/4 units: bin 1200 lands at 300 units, where
    // the axis reads 1200 ms.
    DrawHistogram(c, xRr, y0, std::span<const int32_t>(rrBins).first(1500), 4,
                  [](int ms) { return Units(ms * 0.25); });
    p.setFont(c.fonts_.axis);
    const QString ms = QStringLiteral("ms");
    StatisticsRow(p, xRr, y0 - 15, QStringLiteral("AVG"), whole(hrv_index::MeanCopy), ms);
    StatisticsRow(p, xRr, y0 - 30, QStringLiteral("STD"), whole(hrv_index::SDNNCopy), ms);
    StatisticsRow(p, xRr, y0 - 45, QStringLiteral("MAX"), whole(hrv_index::LongestNN), ms);
    StatisticsRow(p, xRr, y0 - 60, QStringLiteral("MIN"), whole(hrv_index::ShortestNN), ms);

    c.Frame(xHr, y0, QStringLiteral("HR Histogram"), y0 + 40);
    // Numbers 0 to 300 bpm at every tenth tick; bin b at 1.25·b units puts 300 at the 375-unit
    // edge.
    c.TimeAxis(xHr, y0, QStringLiteral("HR ( bpm )"), [](int i) { return Number(60 * (i / 10)); });
    DrawHistogram(c, xHr, y0, hrBins, 1, [](int bpm) { return Units(bpm * 1.25); });
    p.setFont(c.fonts_.axis);
    const QString bpm = QStringLiteral("bpm");
    StatisticsRow(p, xHr, y0 - 15, QStringLiteral("AVG"), whole(hrv_index::MeanHR), bpm);
    StatisticsRow(p, xHr, y0 - 30, QStringLiteral("STD"), whole(hrv_index::SDHR), bpm);
    StatisticsRow(p, xHr, y0 - 45, QStringLiteral("MAX"), whole(hrv_index::HighestHR), bpm);
    StatisticsRow(p, xHr, y0 - 60, QStringLiteral("MIN"), whole(hrv_index::LowestHR), bpm);
}

void DrawScatter(ChartPainter& c, int x0, int y0, const ReportData& data, const Series& s) {
    QPainter& p = c.p_;
    // Points map 300..1500 ms onto the plot; the numbers follow the same scale.
    constexpr double kScale = 0.3125;
    // 0.3125 maps 1200 ms onto 375 units, so tick i reads 300 + 24·i, 300 to 1500 at the labelled
    // ones.
    auto scaleNumber = [](int i) { return Number(300 + 24 * i); };
    c.Frame(x0, y0, QStringLiteral("RRI Scatter"), y0 + 40);
    c.TimeAxis(x0, y0, QStringLiteral("RRI[n] ( ms )"), scaleNumber);
    c.ValueAxis(x0, y0, scaleNumber);
    p.setFont(c.fonts_.axis);
    Text(p, x0, y0 + 30, QStringLiteral("RRI[n+1]"), Align::Centre);
    Text(p, x0, y0 + 18, QStringLiteral("(ms)"), Align::Centre);

    const HrvResult& hrv = data.record.hrv;
    auto value = [&](int index) { return QString::fromStdString(HrvValueText(hrv, index)); };
    StatisticsRow(p, x0, y0 - 15, QStringLiteral("SD1"), value(hrv_index::SD1), QStringLiteral("ms"));
    StatisticsRow(p, x0, y0 - 30, QStringLiteral("SD2"), value(hrv_index::SD2), QStringLiteral("ms"));
    const QString ratio = QStringLiteral("SD1/SD2 : ");
    Text(p, x0 + 190, y0 - 45, ratio);
    // The ratio's value follows its label's measured width plus 10 units.
    Text(p, x0 + 190 + report::TextWidth(p, ratio) + 10, y0 - 45, value(hrv_index::SD1SD2));

    ChartPainter::PlotClip clip(p, x0, y0);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (size_t n = 0; n + 1 < s.rr.size(); ++n) {
        // Each pair becomes a 4-unit square centred on (RR[n], RR[n+1]): 800 and 820 ms land at
        // 156 and 162 units; values outside 300..1500 ms fall outside the clip.
        if (s.nn[n] != 1 || s.nn[n + 1] != 1) continue;
        const int x = x0 + Units((s.rr[n] - 300) * kScale);
        const int y = y0 - kPlot + Units((s.rr[n + 1] - 300) * kScale);
        p.drawRect(QRectF(x - 2, y - 2, 4, 4));
    }
}

// A point on the circle of the pie, at angle `a` (radians, counter-clockwise on
// the page).
QPointF OnCircle(QPointF centre, double a) { return centre + QPointF(50 * std::cos(a), 50 * std::sin(a)); }

// A wedge from angle `from` to `to`, counter-clockwise, as a polygon.
QPolygonF Wedge(QPointF centre, double from, double to) {
    QPolygonF wedge;
    wedge << centre;
    // About 96 segments per full turn, at least 2; the polygon starts at the centre, so filling it
    // closes the wedge.
    const int steps = std::max(2, static_cast<int>(std::ceil((to - from) / (2 * std::numbers::pi) * 96)));
    for (int i = 0; i <= steps; ++i) wedge << OnCircle(centre, from + (to - from) * i / steps);
    return wedge;
}

void DrawPie(ChartPainter& c, int x0, int y0, double lf, double hf, const SpectrumColours& colours) {
    QPainter& p = c.p_;
    const QPointF centre(x0 + 300, y0 - 85);
    p.setPen(report::UnitPen(p, colours.curve));
    const double sum = lf + hf;
    // A zero, negative or non-finite sum, NaN included, leaves a plain white circle.
    if (!(sum > 0) || !std::isfinite(sum)) {
        // No band powers: the circle alone.
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 50, 50);
    } else {
        // The LF share sets the LF wedge's angle from 0 and HF takes the rest of the turn: LF 3
        // and HF 1 give LF three quarters. A share of all or nothing fills the whole circle in one
        // colour.
        const double r = std::clamp(lf / sum, 0.0, 1.0);
        const double theta = 6.28314 * r;
        constexpr double kWhole = 6.28314;
        if (theta > 0) {
            p.setBrush(colours.lfWedge);
            if (theta >= kWhole)
                p.drawEllipse(centre, 50, 50);
            else
                p.drawPolygon(Wedge(centre, 0, theta));
        }
        if (theta < kWhole) {
            p.setBrush(colours.hfWedge);
            if (theta <= 0)
                p.drawEllipse(centre, 50, 50);
            else
                p.drawPolygon(Wedge(centre, theta, 2 * std::numbers::pi));
        }
    }
    p.setPen(report::UnitPen(p, Qt::black));
    p.setFont(c.fonts_.pieLabel);
    Text(p, x0 + 310, y0 - 60, QStringLiteral("LF"));
    Text(p, x0 + 310, y0 - 95, QStringLiteral("HF"));
}

void DrawSpectrum(ChartPainter& c, int x0, int y0, const ReportData& data, int which,
                  const SpectrumColours& colours) {
    QPainter& p = c.p_;
    static constexpr std::array<const char*, 4> kTitles = {"FFT Spectrum", "AR Spectrum", "FFT Spectrum",
                                                           "AR Spectrum"};
    static constexpr std::array<int, 4> kBlocks = {hrv_index::FftRaw, hrv_index::ArRaw,
                                                   hrv_index::FftDetrended, hrv_index::ArDetrended};
    // Blocks 0 and 1 are the raw FFT and AR spectra, 2 and 3 the detrended ones; the title sits
    // higher to leave room for the subtitle.
    c.Frame(x0, y0, QString::fromLatin1(kTitles[which]), y0 + 60);
    Text(p, x0 + 187, y0 + 30, which < 2 ? QStringLiteral("(Non-detrend)") : QStringLiteral("(detrend)"),
         Align::Centre);
    // Tick i reads 0.01·i Hz, so the numbers run 0.0 to 0.5 and one hertz spans 750 units.
    c.TimeAxis(x0, y0, QStringLiteral("Frequency ( Hz )"), [](int i) { return Format("%2.1f", i * 0.01); });

    // Power scale: K = a quarter of the largest value of the four spectra reaches 75
    // units. Below 4 K would be 0: the quarter itself is used, not rounded down.
    const HrvResult& hrv = data.record.hrv;
    const double maximum = hrv.value[hrv_index::SpectrumMaximum];
    const int whole = Units(maximum * 0.25);
    // A maximum of 1000 gives K 250 and numbers 0 to 1000; a maximum of 2 truncates to 0, so K is
    // 0.5 and the numbers, to three significant digits, read 0, 0.5, 1, 1.5, 2; a maximum that is
    // not positive and finite leaves only the 0.
    const double k = whole > 0 ? whole : (std::isfinite(maximum) && maximum > 0 ? maximum * 0.25 : 0.0);
    c.ValueAxis(x0, y0, [&](int j) {
        if (j == 0) return Number(0);
        if (k <= 0) return QString();
        if (whole > 0) return Number((j / 10) * whole);
        return QString::number((j / 10) * k, 'g', 3);
    });
    p.setFont(c.fonts_.axis);
    Text(p, x0, y0 + 35, QStringLiteral("PSD"), Align::Centre);
    const QString unit = QStringLiteral("( ms )");
    Text(p, x0, y0 + 18, unit, Align::Centre);
    // The superscript "2" follows "ms".
    const double after = x0 - report::TextWidth(p, unit) / 2 + report::TextWidth(p, QStringLiteral("( ms"));
    p.setFont(c.fonts_.superscript);
    Text(p, after, y0 + 20, QStringLiteral("2"));

    const int block = kBlocks[which];
    // The pie shows this block's LF and HF band powers and is drawn even when the curve is not.
    DrawPie(c, x0, y0, hrv.value[block + hrv_index::BandLF], hrv.value[block + hrv_index::BandHF], colours);

    const std::vector<float>& spectrum = data.spectra[which];
    const int n = hrv.N;
    if (n <= kFewestSpectrum || k <= 0 || spectrum.size() < 2) return;
    // Index i lands at i·750/n units, so index n/2 would meet the right edge, and a value of K
    // rises 75 units; with n 256 indices lie about 2.9 units apart.
    const double xs = 750.0 / n, ys = 75.0 / k;
    auto yOf = [&](float v) { return y0 - kBase + Units(v * ys); };
    QPolygonF curve;
    // Index 0 is not plotted: the curve opens with index 1's value at the left edge, and last
    // stays within both n/2 - 2 and the stored values.
    curve << QPointF(x0, yOf(spectrum[1]));
    const size_t last = std::min(static_cast<size_t>(n / 2 - 2), spectrum.size() - 1);
    for (size_t i = 1; i <= last; ++i) curve << QPointF(x0 + Units(i * xs), yOf(spectrum[i]));

    ChartPainter::PlotClip clip(p, x0, y0);
    p.setPen(report::UnitPen(p, colours.curve));
    p.drawPolyline(curve);
    auto hatch = [&](float from, float to, const QColor& colour) {
        p.setPen(report::UnitPen(p, colour));
        // Band limits in Hz times 750 give units, one vertical line per unit up to the value at
        // the index under it: LF1 0.04 and LF2 0.15 hatch about 30 to 112 units, stopping at the
        // plot edge or the spectrum's end.
        const int first = Units(from * 750.0), end = Units(to * 750.0);
        QVector<QLineF> lines;
        for (int u = std::max(first, 0); u <= end && u <= kPlot; ++u) {
            const size_t index = static_cast<size_t>(u / xs);
            if (index >= spectrum.size()) break;
            lines.append(QLineF(x0 + u, y0 - kBase, x0 + u, yOf(spectrum[index])));
        }
        p.drawLines(lines);
    };
    hatch(data.record.config.LF1, data.record.config.LF2, colours.lfHatch);
    hatch(data.record.config.HF1, data.record.config.HF2, colours.hfHatch);
    // The curve is drawn again so the hatching does not cover it.
    p.setPen(report::UnitPen(p, colours.curve));
    p.drawPolyline(curve);
}

}  // namespace

void DrawChartsBlock(QPainter& painter, int x, int y, const ReportData& data, const ReportStyle& style) {
    // The caller's pen, brush, font and clip return at the end.
    painter.save();
    painter.setPen(report::UnitPen(painter, Qt::black));
    painter.setBrush(Qt::white);
    // Three boxes one unit apart form a thicker border around the block.
    for (int inset = 0; inset <= 2; ++inset)
        Box(painter, x + inset, y - inset, x + kChartsBlockWidth - inset, y - kChartsBlockHeight + inset);

    // fonts is declared before charts, which holds a reference to it.
    const ChartFonts fonts = FontsFor(style.fonts);
    ChartPainter charts(painter, fonts);
    const Series series = SeriesOf(data);
    // The top row starts at y - 100 with charts 460 units apart; the four spectra share a row at y
    // - 670.
    const int top = y - 100, bottom = y - 670;
    DrawTachogram(charts, x + 80, top, data, series);
    DrawHistograms(charts, x + 540, x + 1000, top, data, series);
    DrawScatter(charts, x + 1460, top, data, series);
    const SpectrumColours colours = SpectrumColoursFor(style.colours);
    for (int which = 0; which < 4; ++which)
        DrawSpectrum(charts, x + 80 + 460 * which, bottom, data, which, colours);
    painter.restore();
}

}  // namespace vireon
