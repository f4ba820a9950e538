/*
 * Implements the report's drawing helpers for a painter already mapped to page units with y
 * pointing up. MakeFont sizes fonts from unit heights and widths. Text and ClippedText undo the y
 * flip locally so glyphs come out upright, and put the painter's transform or state back
 * afterwards. UnitPen keeps strokes visible at any scale.
 */
#include "vireon/views/ReportPainting.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

namespace vireon::report {

QFont MakeFont(const QString& family, int height, int width, bool bold) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    const int size = std::max(1, std::abs(height));
    font.setPixelSize(size);
    // With a positive height the pixel size is scaled by size/cell, so the line height lands near
    // the requested cell: 34 with a measured cell of 40 gives round(1156/40) = 29.
    if (height > 0) {
        // A cell height: the character height is what remains without the leading.
        const double cell = QFontMetricsF(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * size / cell))));
    }
    // The stretch percentage that brings the average width to the requested one: 17 over an
    // average of 10 gives 170, held within 50 to 200.
    if (width > 0) {
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * width / average)), 50, 200));
    }
    return font;
}

double TextWidth(const QPainter& painter, const QString& text) {
    return QFontMetricsF(painter.font()).horizontalAdvance(text);
}

void Text(QPainter& painter, double x, double y, const QString& text, Align align) {
    const QFontMetricsF metrics(painter.font());
    double left = x;
    if (align != Align::Left) {
        const double width = metrics.horizontalAdvance(text);
        left = align == Align::Centre ? x - width / 2 : x - width;
    }
    // Upright text under the upward y axis: flip it back around its own top edge.
    const QTransform page = painter.transform();
    painter.setTransform(QTransform(1, 0, 0, -1, left, y) * page);
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.setTransform(page);
}

void ClippedText(QPainter& painter, double x, double y, const QString& text, const QRectF& clip,
                 Align align) {
    painter.save();
    // Intersecting keeps the page clip that DrawPage set, and restore drops the extra clip again.
    painter.setClipRect(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    Text(painter, x, y, text, align);
    painter.restore();
}

QPen UnitPen(const QPainter& painter, const QColor& colour, double width) {
    // m11 is pixels per unit. At 0.5, a 1-unit pen is raised to 2 units, which then also takes
    // round caps.
    const double pixelsPerUnit = std::abs(painter.transform().m11());
    if (pixelsPerUnit > 0) width = std::max(width, 1.0 / pixelsPerUnit);
    // Thick strokes (the ECG trace) end and turn round; hairlines stay square.
    if (width > 1.5) return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void Line(QPainter& painter, double x1, double y1, double x2, double y2) {
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

QRectF Area(double x1, double y1, double x2, double y2) {
    return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
}

void Box(QPainter& painter, double x1, double y1, double x2, double y2) {
    painter.drawRect(Area(x1, y1, x2, y2));
}

QString PlainText(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return text;
}

}  // namespace vireon::report
