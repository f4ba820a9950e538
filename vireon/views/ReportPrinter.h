#pragma once
// CReportPrinter: the two printed report pages of one stored record, the
// "Electrocardiogram" page (the ECG in 20 strips of 15 seconds) and the "HRV
// Analysis Report" page (user information, result tables, eight charts, the
// finding). Every page is drawn in logical units of 0.1 mm with y growing upward,
// through one painter transform (PreparePainter), so the same drawing serves a
// printer, a PDF file, the print preview and pictures.
//
// The printer draws from a ReportData (LoadReportData) and never reads the
// database. A print job loads each record and calls PrintRecord for it; the
// picture export calls RenderPicture for each page.
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QSize>

#include "vireon/views/ReportStyle.h"

namespace vireon {

struct ReportData;

// Maps the 2100 x 2900 unit page onto `target` (device pixels of the painter):
// (0, 0) at the target's top-left corner, (2100, -2900) at its bottom-right.
void PreparePainter(QPainter& painter, const QRectF& target);

// Where the page lies on a printer or a PDF page: at true size (0.1 mm per unit),
// from the top-left corner of the printable area, in device pixels.
QRectF PrintableTarget(const QPagedPaintDevice& device);

class CReportPrinter {
public:
    explicit CReportPrinter(ReportStyle style = {});

    const ReportStyle& Style() const { return style_; }

    // One page of the record mapped onto `target`: the page is filled white, then
    // drawn. The painter's state is kept.
    void DrawPage(QPainter& painter, const QRectF& target, const ReportData& data, ReportPageKind page) const;

    // Both pages of a record on a printer or a PDF writer the painter is open on:
    // the ECG page, a new page, the HRV page. With `newPageFirst` a new page is
    // started before the ECG page (every record after the first of a job).
    void PrintRecord(QPainter& painter, QPagedPaintDevice& device, const ReportData& data,
                     bool newPageFirst) const;

    // A page as a picture of `pixels` (the page stretched to fill it), white
    // where nothing is drawn, in the style's fonts and colours. The printing font
    // set reads best: the picture set's table and chart texts are taller than
    // their rows.
    QImage RenderPicture(const ReportData& data, ReportPageKind page, QSize pixels) const;

    // The pages on a painter already mapped by PreparePainter.
    void DrawEcgPage(QPainter& painter, const ReportData& data) const;
    void DrawHrvPage(QPainter& painter, const ReportData& data) const;

private:
    ReportStyle style_;
};

}  // namespace vireon
