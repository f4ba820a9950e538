/*
 * Draws the time-domain page. PaintTimeDomainPage lays the ground and the detrending header, and,
 * given a record, adds the tachogram across the top, the RR and heart-rate histograms and the RR
 * scatter in the lower row, and the measurement table. TimeDomainPictureOf prepares what painting
 * needs beyond the record: it converts intervals from 4 ms samples to ms and passes them with
 * their beat types to CHrvEngine::RRHistograms, which fills both histograms. The picture keeps
 * only a pointer to the record, so the record must outlive it.
 */
#include "vireon/views/TimeDomainCharts.h"
#include "vireon/analysis/ReportTexts.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPolygonF>

#include "vireon/common/BeatTypes.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/views/ChartDrawing.h"

namespace vireon {

namespace {

using chart::Anchor;
using chart::Text;

// Where the pieces of the page sit (window pixels of the page).
constexpr int kDividerY = 450;
constexpr int kDividerX = 280;
// The tachogram and the lower row share this origin; the lower charts draw from kAxisTop below it.
constexpr QPointF kTachogram{110, 40};
constexpr QPointF kRrHistogram{110, 40};
constexpr QPointF kHrHistogram{340, 40};
constexpr QPointF kScatter{570, 40};
constexpr QPointF kTable{360, 460};

// The tachogram's plot box and scales.
constexpr double kTachoWidth = 605.0;
constexpr double kTachoHeight = 120.0;
// 50 ticks of 12 px: the whole recording is stretched over 600 px whatever its length.
constexpr double kTachoSpan = 600.0;     // the recording's duration
constexpr double kPxPerMs = 0.075;       // RR and trend
// 0.3 px per 4 ms sample is 0.075 px per ms, matching RR labels of 200 ms every 15 px.
constexpr double kPxPerSample = 0.3;     // RR in samples (4 ms each)
// 40 bpm every 15 px. Example: an interval of 250 samples is 60 bpm, 22.5 px above the bottom.
constexpr double kPxPerBpm = 0.375;      // heart rate
constexpr double kBpmSamples = 15000.0;  // 60000 ms / 4 ms per sample

// The lower charts: axes 160 px long, from this far below the chart's origin.
constexpr double kAxisTop = 190.0;
constexpr double kAxisBottom = 350.0;
constexpr double kAxisLength = 160.0;
constexpr double kHistogramTick = 3.2;
// 160 px for 1200 ms, so the four labelled 40 px steps read 600 to 1500.
constexpr double kScatterPxPerMs = 0.13333334;
constexpr double kScatterLowMs = 300.0;

QString Value(const HrvResult& hrv, int index) { return QString::fromStdString(HrvValueText(hrv, index)); }

QPen Pen(const QColor& colour) { return QPen(colour, 0); }

QString UnitOf(int index) {
    // Indexes kHrvValues unchecked, so index must be a valid value index.
    const std::string_view unit = kHrvValues[static_cast<size_t>(index)].unit;
    return QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
}

// The beat times (samples from the start of the recording) that end each interval.
std::vector<double> BeatTimes(const RecordEntry& r) {
    // A running sum from the first beat. Example: firstBeat 100 and intervals 250 and 240 give
    // times 350 and 590.
    std::vector<double> times;
    times.reserve(static_cast<size_t>(r.intervalCount));
    double t = r.firstBeat;
    for (int32_t i = 0; i < r.intervalCount; ++i) {
        t += r.pIntervals[i];
        times.push_back(t);
    }
    return times;
}

void DrawTachogram(QPainter& p, const RecordEntry& r) {
    const double x0 = kTachogram.x(), y0 = kTachogram.y();
    const double bottom = y0 + kTachoHeight, right = x0 + kTachoWidth;
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 260, y0 - 20}, QStringLiteral("Tachogram"), Anchor::TopCentre);
    p.setFont(chart::Font(chart::kTextHeight));
    Text(p, {x0 + 260, y0 + 150}, QStringLiteral("Measure Time (sec)"), Anchor::TopCentre);
    p.drawRect(QRectF(x0, y0, kTachoWidth, kTachoHeight));

    // Time: 50 ticks 12 px apart; every fifth is labelled in seconds.
    p.setFont(chart::Font(chart::kSmallHeight));
    chart::TicksBelow(p, x0, bottom, 12.0, 50, 5);
    Text(p, {x0, bottom + chart::kLongTick + 1}, QStringLiteral("0"), Anchor::TopCentre);
    // A negative length counts as zero, which skips the curves below.
    const int64_t samples = std::max<int64_t>(r.length, 0);
    for (int tick = 5; tick <= 50; tick += 5) {
        // tick / 5 is exact, and multiplying before dividing keeps precision. 2500 is ten labels
        // times 250 samples per second. Example: 150000 samples labels the last tick 600.
        const int64_t seconds = tick / 5 * samples / 2500;
        Text(p, {x0 + 12.0 * tick, bottom + chart::kLongTick + 1}, QString::number(seconds),
             Anchor::TopCentre);
    }
    // RR on the left (40 ms a tick, labels every 200 ms), heart rate on the right
    // (labels every 40 bpm, at the same heights).
    chart::TicksBeside(p, x0, bottom, 3.0, 40, 5);
    chart::TicksBeside(p, right, bottom, 3.0, 40, 5, true);
    for (int k = 0; k <= 7; ++k) {
        const double y = bottom - 15.0 * k;
        Text(p, {x0 - chart::kLongTick - 2, y}, QString::number(200 * k), Anchor::MiddleRight);
        Text(p, {right + chart::kLongTick + 2, y}, QString::number(40 * k), Anchor::MiddleLeft);
    }
    p.setFont(chart::Font(chart::kTextHeight));
    Text(p, {x0 - 55, y0 + 35}, QStringLiteral("RRI"), Anchor::TopCentre);
    Text(p, {x0 - 55, y0 + 50}, QStringLiteral("(ms)"), Anchor::TopCentre);
    Text(p, {right + 52, y0 + 35}, QStringLiteral("HR"), Anchor::TopCentre);
    Text(p, {right + 52, y0 + 50}, QStringLiteral("(bpm)"), Anchor::TopCentre);

    // Legend above the top right corner.
    p.setFont(chart::Font(chart::kSmallHeight));
    const std::pair<QColor, QString> legend[] = {
        {Qt::blue, QStringLiteral("RRI")},
        {chart::kHeartRateOrange, QStringLiteral("HR")},
        {Qt::red, QStringLiteral("Trend")},
    };
    double x = right - 160;
    for (const auto& [colour, label] : legend) {
        p.setPen(Pen(colour));
        p.drawLine(QPointF(x, y0 - 10), QPointF(x + 20, y0 - 10));
        p.setPen(Pen(Qt::black));
        Text(p, {x + 24, y0 - 10}, label, Anchor::MiddleLeft);
        x += 55;
    }

    // Nothing to plot, or a zero length that would divide by zero below; the frame and legend
    // stay.
    if (r.intervalCount <= 0 || r.pIntervals == nullptr || samples == 0) return;
    const std::vector<double> times = BeatTimes(r);
    const double pxPerSample = kTachoSpan / static_cast<double>(samples);
    QPolygonF rr, hr, trend;
    // The trend is drawn only with one value per interval, so index i lines up.
    const bool hasTrend = r.pTrend != nullptr && r.trendCount == r.intervalCount;
    for (int32_t i = 0; i < r.intervalCount; ++i) {
        const double xi = x0 + pxPerSample * times[static_cast<size_t>(i)];
        const int32_t interval = r.pIntervals[i];
        rr << QPointF(xi, bottom - kPxPerSample * interval);
        // An interval of zero or below has no heart rate; it is left out of the HR line only.
        if (interval > 0) hr << QPointF(xi, bottom - kPxPerBpm * kBpmSamples / interval);
        // Trend values are scaled as ms, while the RR line is scaled in samples.
        if (hasTrend) trend << QPointF(xi, bottom - kPxPerMs * r.pTrend[i]);
    }
    p.setPen(Pen(Qt::blue));
    p.drawPolyline(rr);
    p.setPen(Pen(Qt::red));
    p.drawPolyline(trend);
    p.setPen(Pen(chart::kHeartRateOrange));
    p.drawPolyline(hr);
}

// What differs between the two histograms.
struct HistogramLayout {
    // The chart's top-left corner; its axes start kAxisTop below it.
    QPointF origin;
    QString title, axisTitle, unit;
    int firstLabel;         // x labels: firstLabel, 2 firstLabel, ... every 10 ticks
    int bins, binStep;      // bars of bins 0, binStep, ... below bins
    double pxPerBin;        // x of a bar
    int avg, sd, max, min;  // values of the small table
};

// The frame of a lower chart: its axes with 50 ticks 3.2 px apart each way, title and axis titles.
void LowerChartFrame(QPainter& p, QPointF origin, const QString& title, const QString& xTitle,
                     const QString& yTitle, double tick, int ticks) {
    // The axis corner is kAxisBottom below the origin, and both axes are 160 px long. tick and
    // ticks set the spacing and count on both axes, with a long tick every tenth.
    const double x0 = origin.x(), y0 = origin.y();
    const double bottom = y0 + kAxisBottom;
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 40, y0 + 175}, title);
    p.setFont(chart::Font(chart::kTextHeight));
    chart::UpwardText(p, {x0 - 45, y0 + 270}, yTitle);
    Text(p, {x0 + 80, y0 + 375}, xTitle, Anchor::TopCentre);
    const QPointF axes[] = {{x0, y0 + kAxisTop}, {x0, bottom}, {x0 + kAxisLength, bottom}};
    p.drawPolyline(axes, 3);
    chart::TicksBelow(p, x0, bottom, tick, ticks, 10);
    chart::TicksBeside(p, x0, bottom, tick, ticks, 10);
}

// Four rows 10 px apart: name, colon, the value right-aligned to x + 50, and the unit from x + 53.
void DrawSmallTable(QPainter& p, QPointF at, const std::pair<QString, QString> (&rows)[4],
                    const QString& unit) {
    p.setFont(chart::Font(chart::kSmallHeight));
    for (int i = 0; i < 4; ++i) {
        const double y = at.y() + 10.0 * i;
        Text(p, {at.x(), y}, rows[i].first, Anchor::MiddleLeft);
        Text(p, {at.x() + 24, y}, QStringLiteral(":"), Anchor::MiddleLeft);
        Text(p, {at.x() + 50, y}, rows[i].second, Anchor::MiddleRight);
        Text(p, {at.x() + 53, y}, unit, Anchor::MiddleLeft);
    }
}

void DrawHistogram(QPainter& p, const HistogramLayout& h, std::span<const int32_t> counts,
                   const HrvResult& hrv, int32_t largest) {
    const double x0 = h.origin.x(), y0 = h.origin.y();
    const double bottom = y0 + kAxisBottom;
    LowerChartFrame(p, h.origin, h.title, h.axisTitle, QStringLiteral("Samples"), kHistogramTick, 50);
    // The labels step by a third of the tallest count. A tallest count under three gives s 0: all
    // labels read 0 and no bars are drawn.
    const int32_t s = largest / 3;
    p.setFont(chart::Font(chart::kSmallHeight));
    for (int k = 1; k <= 5; ++k) {
        const double along = kHistogramTick * 10 * k;
        Text(p, {x0 + along, bottom + chart::kLongTick + 1}, QString::number(h.firstLabel * k),
             Anchor::TopCentre);
        Text(p, {x0 - chart::kLongTick - 2, bottom - along}, QString::number(s * k), Anchor::MiddleRight);
    }
    if (s > 0) {
        p.setPen(Pen(Qt::blue));
        // Every binStep-th bin. The RR layout takes one bin in four at 0.1 px each, so a bar every
        // 0.4 px.
        for (int m = 0; m < h.bins; m += h.binStep) {
            const int32_t count = counts[static_cast<size_t>(m)];
            if (count == 0) continue;
            const double x = x0 + h.pxPerBin * m;
            // Height count * 30 / s. Example: s 10 and count 20 give 60 px.
            p.drawLine(QPointF(x, bottom), QPointF(x, bottom - count * 30.0 / s));
        }
        p.setPen(Pen(Qt::black));
    }
    const std::pair<QString, QString> rows[4] = {
        {QStringLiteral("AVG"), Value(hrv, h.avg)},
        {QStringLiteral("STD"), Value(hrv, h.sd)},
        {QStringLiteral("MAX"), Value(hrv, h.max)},
        {QStringLiteral("MIN"), Value(hrv, h.min)},
    };
    DrawSmallTable(p, {x0 + 90, y0 + 200}, rows, h.unit);
}

void DrawScatter(QPainter& p, const RecordEntry& r) {
    const double x0 = kScatter.x(), y0 = kScatter.y();
    const double bottom = y0 + kAxisBottom;
    LowerChartFrame(p, kScatter, QStringLiteral("RRI Scatter"), QStringLiteral("RRI[n] (ms)"),
                    QStringLiteral("RRI[n+1] (ms)"), 4.0, 40);
    p.setFont(chart::Font(chart::kSmallHeight));
    Text(p, {x0, bottom + chart::kLongTick + 1}, QStringLiteral("300"), Anchor::TopCentre);
    for (int k = 1; k <= 4; ++k) {
        const double along = 40.0 * k;
        // Labels 600, 900, 1200 and 1500 at 40 px steps on both axes, from 300 at the corner.
        const QString label = QString::number(300 + 300 * k);
        Text(p, {x0 + along, bottom + chart::kLongTick + 1}, label, Anchor::TopCentre);
        Text(p, {x0 - chart::kLongTick - 2, bottom - along}, label, Anchor::MiddleRight);
    }
    // SD1, SD2 and their ratio under the title, in the corner the points leave free.
    const std::pair<const char*, int> rows[] = {
        {"SD1", hrv_index::SD1}, {"SD2", hrv_index::SD2}, {"SD1/SD2", hrv_index::SD1SD2}};
    for (int i = 0; i < 3; ++i) {
        const double y = y0 + kAxisTop + 8 + 11.0 * i;
        Text(p, {x0 + 6, y}, QString::fromLatin1(rows[i].first), Anchor::MiddleLeft);
        Text(p, {x0 + 54, y}, QStringLiteral(":"), Anchor::MiddleLeft);
        const QString unit = i < 2 ? QStringLiteral(" ms") : QString();
        Text(p, {x0 + 60, y}, Value(r.hrv, rows[i].second) + unit, Anchor::MiddleLeft);
    }

    // Points need both the intervals and their beat types; the SD rows above are drawn regardless.
    if (r.pIntervals == nullptr || r.pIntervalTypes == nullptr) return;
    p.setPen(Pen(chart::kScatterDot));
    for (int32_t n = 0; n + 1 < r.intervalCount; ++n) {
        // Only pairs in which both intervals are normal beats.
        if (r.pIntervalTypes[n] != kBeatNormal || r.pIntervalTypes[n + 1] != kBeatNormal) continue;
        // Samples times 4 give ms. Example: 900 ms maps to 0.1333 * 600, 80 px from the corner, at
        // the 900 label.
        const double now = 4.0 * r.pIntervals[n], next = 4.0 * r.pIntervals[n + 1];
        const int x = static_cast<int>(x0 + kScatterPxPerMs * (now - kScatterLowMs));
        const int y = static_cast<int>(bottom - kScatterPxPerMs * (next - kScatterLowMs));
        // Truncated to whole pixels; intervals outside 300 to 1500 ms land beyond the axes.
        p.drawPoint(x, y);
    }
}

void DrawTable(QPainter& p, const HrvResult& hrv) {
    const double x0 = kTable.x(), y0 = kTable.y();
    constexpr double kName = 10, kRaw = 170, kDetrended = 290, kUnit = 370;
    p.setPen(Pen(Qt::black));
    p.setFont(chart::Font(chart::kTextHeight, true));
    Text(p, {x0 + 200, y0}, QStringLiteral("Time Domain Measurements"), Anchor::TopCentre);
    p.setFont(chart::Font(chart::kTextHeight));
    const double heads = y0 + 26;
    Text(p, {x0 + kName, heads}, QStringLiteral("Variable"));
    Text(p, {x0 + kRaw, heads}, QStringLiteral("Non-detrend Value"), Anchor::TopCentre);
    Text(p, {x0 + kDetrended, heads}, QStringLiteral("Detrend Value"), Anchor::TopCentre);
    Text(p, {x0 + kUnit, heads}, QStringLiteral("Units"));
    p.drawLine(QPointF(x0 + kName, heads + 17), QPointF(x0 + kUnit + 40, heads + 17));
    double y = heads + 24;
    // The rows of the report's time-domain table.
    for (const TimeDomainRow& row : kTimeDomainRows) {
        Text(p, {x0 + kName, y},
             QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
        Text(p, {x0 + kRaw, y}, Value(hrv, row.value), Anchor::TopCentre);
        // A negative detrendValue marks a measure with no detrended counterpart.
        Text(p, {x0 + kDetrended, y},
             row.detrendValue < 0 ? QStringLiteral("---") : Value(hrv, row.detrendValue), Anchor::TopCentre);
        // The unit is taken from the raw value's entry.
        Text(p, {x0 + kUnit, y}, UnitOf(row.value));
        y += 16;
    }
}

}  // namespace

TimeDomainPicture TimeDomainPictureOf(const RecordEntry& record) {
    TimeDomainPicture picture;
    picture.record = &record;
    // With missing or empty intervals, the histograms stay as TimeDomainPicture holds them by
    // default.
    if (record.pIntervals == nullptr || record.pIntervalTypes == nullptr || record.intervalCount <= 0)
        return picture;
    const size_t n = static_cast<size_t>(record.intervalCount);
    std::vector<int32_t> ms(n);
    // Intervals in 4 ms samples become ms for the engine.
    for (size_t i = 0; i < n; ++i) ms[i] = 4 * record.pIntervals[i];
    CHrvEngine::RRHistograms(ms, std::span<const int32_t>(record.pIntervalTypes, n), picture.rrHistogram,
                             picture.hrHistogram);
    return picture;
}

void PaintTimeDomainPage(QPainter& painter, QSize size, const TimeDomainPicture& picture) {
    chart::PageGround(painter, size, kDividerY, kDividerX);
    painter.setPen(Pen(Qt::black));
    painter.setFont(chart::Font(chart::kTitleHeight, true));
    Text(painter, {68, 460}, QStringLiteral("RRI Series Detrending"));
    painter.setFont(chart::Font(chart::kTextHeight));
    Text(painter, {68, 490}, QStringLiteral("Detrending Method :"));
    // Without a record, only the ground and the detrending header are drawn.
    if (picture.record == nullptr) return;
    const RecordEntry& r = *picture.record;

    DrawTachogram(painter, r);
    const auto largest = [](std::span<const int32_t> counts) {
        // An empty histogram counts as largest 0, which DrawHistogram turns into no bars.
        return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    };
    const HistogramLayout rr{kRrHistogram,
                             QStringLiteral("RRI Histogram"),
                             QStringLiteral("RR Interval (ms)"),
                             QStringLiteral("ms"),
                             300,
                             kRRHistogramBins - 1,
                             4,
                             0.1,
                             hrv_index::MeanCopy,
                             hrv_index::SDNNCopy,
                             hrv_index::LongestNN,
                             hrv_index::ShortestNN};
    DrawHistogram(painter, rr, picture.rrHistogram, r.hrv,
                  largest(std::span<const int32_t>(picture.rrHistogram).first(1500)));
    const HistogramLayout hr{kHrHistogram,
                             QStringLiteral("HR Histogram"),
                             QStringLiteral("Heart Rate (bpm)"),
                             QStringLiteral("bpm"),
                             60,
                             kHRHistogramBins - 1,
                             1,
                             0.53333336,
                             hrv_index::MeanHR,
                             hrv_index::SDHR,
                             hrv_index::HighestHR,
                             hrv_index::LowestHR};
    DrawHistogram(painter, hr, picture.hrHistogram, r.hrv, largest(picture.hrHistogram));
    DrawScatter(painter, r);
    DrawTable(painter, r.hrv);
}

}  // namespace vireon
