/*
 * Provides helpers that paint the chart pages through a QPainter. Text is anchored by putting it
 * in a very large box whose corner or edge centre sits at the given point, with matching alignment
 * flags. Other helpers draw upward text by rotating around the point, a raised "2" after a unit,
 * the framed page ground, and runs of short and long axis ticks.
 */
#include "vireon/views/ChartDrawing.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace vireon::chart {

namespace {

// Large enough for any text of the pages.
constexpr double kTextBox = 4000.0;

// Returns the box and sets flags so the anchor point lands on the chosen edge. For MiddleRight at
// (100, 50), left = 100 − 4000 = −3900 and top = 50 − 2000 = −1950, with right and vertical-centre
// alignment. The text then ends at x = 100 and is centred on y = 50.
QRectF BoxAt(QPointF at, Anchor anchor, int& flags) {
    double left = at.x();
    double top = at.y();
    flags = 0;
    switch (anchor) {
        case Anchor::TopLeft:
        case Anchor::MiddleLeft:
            flags |= Qt::AlignLeft;
            break;
        case Anchor::TopCentre:
        case Anchor::MiddleCentre:
            flags |= Qt::AlignHCenter;
            left -= kTextBox / 2;
            break;
        case Anchor::TopRight:
        case Anchor::MiddleRight:
            flags |= Qt::AlignRight;
            left -= kTextBox;
            break;
    }
    if (anchor == Anchor::TopLeft || anchor == Anchor::TopCentre || anchor == Anchor::TopRight) {
        flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignVCenter;
        top -= kTextBox / 2;
    }
    return QRectF(left, top, kTextBox, kTextBox);
}

}  // namespace

QFont Font(int pixelHeight, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void Text(QPainter& painter, QPointF at, const QString& text, Anchor anchor) {
    int flags = 0;
    const QRectF box = BoxAt(at, anchor, flags);
    // TextDontClip lets text that spills past the box still be drawn.
    painter.drawText(box, flags | Qt::TextDontClip, text);
}

void UpwardText(QPainter& painter, QPointF at, const QString& text, bool centred) {
    painter.save();
    painter.translate(at);
    // After the translate, `at` is the origin, and a −90° turn makes text run upward from it.
    painter.rotate(-90.0);
    Text(painter, QPointF(0.0, 0.0), text, centred ? Anchor::TopCentre : Anchor::TopLeft);
    painter.restore();
}

void SquaredUnit(QPainter& painter, QPointF at, const QString& base) {
    Text(painter, at, base);
    // The base's width is measured in the full-size font, before the font is made smaller.
    const double width = QFontMetricsF(painter.font()).horizontalAdvance(base);
    painter.save();
    QFont small = painter.font();
    // Two thirds of the size, at least 1 pixel: 12 becomes 8. A font sized in points has a
    // pixelSize of −1, so it also gets 1.
    small.setPixelSize(std::max(1, painter.font().pixelSize() * 2 / 3));
    painter.setFont(small);
    // The "2" starts 1 pixel after the base and 2 pixels higher.
    Text(painter, QPointF(at.x() + width + 1.0, at.y() - 2.0), QStringLiteral("2"));
    painter.restore();
}

void PageGround(QPainter& painter, QSize size, int dividerY, int dividerX) {
    painter.save();
    // A pen of width 0 is a cosmetic one-pixel line.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(kPageGround);
    // Width − 1 and height − 1 keep the frame's right and bottom lines inside the size.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.drawLine(0, dividerY, size.width() - 1, dividerY);
    painter.drawLine(dividerX, dividerY, dividerX, size.height() - 1);
    painter.restore();
}

void TicksBelow(QPainter& painter, double x0, double y, double step, int count, int longEvery) {
    for (int i = 1; i <= count; ++i) {
        const double x = x0 + step * i;
        // With longEvery of 0 or less every tick is short, and no modulo by zero is taken.
        const double length = longEvery > 0 && i % longEvery == 0 ? kLongTick : kShortTick;
        painter.drawLine(QPointF(x, y), QPointF(x, y + length));
    }
}

void TicksBeside(QPainter& painter, double x, double bottom, double step, int count, int longEvery,
                 bool toRight) {
    // Ticks go left (−1) or right (+1) of the axis line.
    const double side = toRight ? 1.0 : -1.0;
    for (int i = 1; i <= count; ++i) {
        const double y = bottom - step * i;
        const double length = longEvery > 0 && i % longEvery == 0 ? kLongTick : kShortTick;
        painter.drawLine(QPointF(x, y), QPointF(x + side * length, y));
    }
}

}  // namespace vireon::chart
