#pragma once
// Drawing helpers of the printed report. The painter is mapped to logical units of
// 0.1 mm with y growing upward (PreparePainter); these helpers take positions in
// those units and keep text upright.
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

namespace vireon::report {

enum class Align { Left, Centre, Right };

// A font asked for by family name (the system substitutes a missing one). A
// positive `height` is the cell height in units, a negative one the character
// height; `width` (0: the family's own) is the average character width.
QFont MakeFont(const QString& family, int height, int width, bool bold);

// Text whose top edge is at `y`; `x` is its left end, centre or right end.
void Text(QPainter& painter, double x, double y, const QString& text, Align align = Align::Left);
// The same, clipped to `clip` (units, any two corners).
void ClippedText(QPainter& painter, double x, double y, const QString& text, const QRectF& clip,
                 Align align = Align::Left);
// Width of a text in the painter's font, in units.
double TextWidth(const QPainter& painter, const QString& text);

// A solid pen `width` units wide, never thinner than one pixel of the target (a
// page drawn small keeps its lines).
QPen UnitPen(const QPainter& painter, const QColor& colour, double width = 1);

void Line(QPainter& painter, double x1, double y1, double x2, double y2);
// A rectangle between two corners: outlined with the pen, filled with the brush.
void Box(QPainter& painter, double x1, double y1, double x2, double y2);
// The rectangle between two corners, normalised.
QRectF Area(double x1, double y1, double x2, double y2);

// Stored or typed text drawn as plain one-line text: control characters become
// blanks.
QString PlainText(QString text);

}  // namespace vireon::report
