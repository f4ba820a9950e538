#pragma once
// The charts block of the printed "HRV Analysis Report" page: a framed area of
// 1900 x 1150 units with eight charts: tachogram, RR-interval and heart-rate
// histograms, RR scatter, and the four spectra with their LF and HF bands hatched
// and an LF/HF pie. Drawn on a painter mapped to units of 0.1 mm, y upward.
#include <QPainter>

#include "vireon/views/ReportStyle.h"

namespace vireon {

struct ReportData;

// Sizes of the block and of one chart, in units.
inline constexpr int kChartsBlockWidth = 1900;
inline constexpr int kChartsBlockHeight = 1150;
inline constexpr int kChartFrameWidth = 385;
inline constexpr int kChartFrameHeight = 375;

// Draws the block with its top-left corner at (x, y).
void DrawChartsBlock(QPainter& painter, int x, int y, const ReportData& data, const ReportStyle& style);

}  // namespace vireon
