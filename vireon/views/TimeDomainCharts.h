#pragma once
// The pictures of the time-domain page: the tachogram with heart rate and trend,
// the RR-interval and heart-rate histograms, the scatter (Poincare) plot, the
// table of time-domain measures and the page's fixed texts (the "Lamda" label
// sits beside its edit as a control of the page). They draw from a
// record entry and its histograms on any painter (the page, a picture, a test).
#include <array>
#include <cstdint>

#include <QColor>
#include <QSize>

#include "vireon/hrv/HrvEngine.h"

class QPainter;

namespace vireon {

struct RecordEntry;

namespace chart {
inline constexpr QColor kHeartRateOrange{255, 128, 0};
inline constexpr QColor kScatterDot{102, 0, 204};
}  // namespace chart

// What the time-domain pictures draw: the record (none: only the page's ground and
// texts) and its two histograms.
struct TimeDomainPicture {
    const RecordEntry* record = nullptr;
    std::array<int32_t, kRRHistogramBins> rrHistogram{};
    std::array<int32_t, kHRHistogramBins> hrHistogram{};
};

// The histograms of the record's intervals (in ms) with their types.
TimeDomainPicture TimeDomainPictureOf(const RecordEntry& record);

// The whole page of `size` pixels.
void PaintTimeDomainPage(QPainter& painter, QSize size, const TimeDomainPicture& picture);

}  // namespace vireon
