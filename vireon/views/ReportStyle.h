#pragma once
// How a printed report page is drawn: which font set (printing or picture) and
// which colour set the spectrum charts use. The caller chooses both: the grey set
// for monochrome printers, the colour set for colour printers, the preview and
// pictures.
#include <QColor>

namespace vireon {

// The printing set, or the smaller picture set (larger table and chart texts)
// that picture files were once drawn with.
enum class ReportFontSet { Printing, Picture };
enum class ReportColourSet { Grey, Colour };

struct ReportStyle {
    ReportFontSet fonts = ReportFontSet::Printing;
    ReportColourSet colours = ReportColourSet::Colour;
};

// The two pages of a record's report.
enum class ReportPageKind { Ecg = 0, Hrv = 1 };

// The page in logical units of 0.1 mm: x from 0 to the right, y from 0 down to
// -kReportPageHeight (y grows upward).
inline constexpr int kReportPageWidth = 2100;
inline constexpr int kReportPageHeight = 2900;

// The colours of the spectrum charts.
struct SpectrumColours {
    QColor curve;  // the curve and the pie's outline
    QColor lfHatch;
    QColor hfHatch;
    QColor lfWedge;
    QColor hfWedge;
};

inline SpectrumColours SpectrumColoursFor(ReportColourSet set) {
    if (set == ReportColourSet::Colour)
        return {QColor(255, 0, 0), QColor(255, 153, 153), QColor(255, 204, 204), QColor(255, 153, 153),
                QColor(255, 204, 204)};
    // A monochrome printer gets greys only: the HF band is hatched in the grey of
    // its pie wedge.
    return {QColor(0, 0, 0), QColor(120, 120, 120), QColor(210, 210, 210), QColor(120, 120, 120),
            QColor(210, 210, 210)};
}

}  // namespace vireon
