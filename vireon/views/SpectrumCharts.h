#pragma once
// The pictures of the spectrum page: one power-spectrum chart (axes, the curve
// with its VLF, LF and HF bands shaded, the LF/HF pie), the table of
// frequency-domain measures and the band settings' labels. They draw from a record
// entry on any painter (the page, a picture, a test).
#include <cstdint>
#include <span>

#include <QColor>
#include <QPointF>
#include <QSize>
#include <QString>

#include "vireon/hrv/AnalysisConfig.h"

class QPainter;

namespace vireon {

struct RecordEntry;

namespace chart {
inline constexpr QColor kVlfBand{255, 204, 153};
inline constexpr QColor kLfBand{255, 153, 153};
inline constexpr QColor kHfBand{255, 204, 204};
// The chart's plot area is this many pixels each way.
inline constexpr int kSpectrumPlot = 250;
}  // namespace chart

// One chart: its two title lines, the spectrum (N/2 values; empty when the record
// has none), the largest value of the record's spectra, the LF and HF powers of
// the pie and the band edges.
struct SpectrumChart {
    QString title;
    QString subtitle;
    std::span<const float> spectrum;
    int32_t n = 0;
    float maximum = 0.0f;
    float lf = 0.0f;
    float hf = 0.0f;
    AnalysisConfig bands;
};

// The chart with the top-left corner of its plot area at `origin`.
void PaintSpectrumChart(QPainter& painter, QPointF origin, const SpectrumChart& chart);

// Where the page places its two charts for a page `width` pixels wide.
QPointF FftChartOrigin(int width);
QPointF ArChartOrigin(int width);

// The whole page of `size` pixels: only the ground without a record, else the two
// charts of the spectra as recorded or, with `detrended`, of the detrended series,
// the table and the band labels.
void PaintSpectrumPage(QPainter& painter, QSize size, const RecordEntry* record, bool detrended);

}  // namespace vireon
