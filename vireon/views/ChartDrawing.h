#pragma once
// Drawing pieces shared by the chart pages: the page's grey ground with its
// dividers, texts placed by a corner or a centre (as GDI places them), text that
// reads upward, axis ticks and a unit with a raised "2". Coordinates are window
// pixels of the page.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QString>

class QPainter;

namespace vireon::chart {

inline constexpr QColor kPageGround{240, 240, 240};

// Lengths of the ticks on every axis.
inline constexpr double kShortTick = 3.0;
inline constexpr double kLongTick = 6.0;

// Text sizes in pixels: titles of the page, texts of the charts, tick labels and small tables.
inline constexpr int kTitleHeight = 16;
inline constexpr int kTextHeight = 12;
inline constexpr int kSmallHeight = 10;

// "Arial" of `pixelHeight` pixels (the system substitutes a font it has).
QFont Font(int pixelHeight, bool bold = false);

// Which point of the text's box `at` names.
enum class Anchor { TopLeft, TopCentre, TopRight, MiddleLeft, MiddleCentre, MiddleRight };

void Text(QPainter& painter, QPointF at, const QString& text, Anchor anchor = Anchor::TopLeft);
// Text turned a quarter left, reading upward from `at`, which is the top-left
// corner of the text before turning; with `centred` the text is centred on `at` along its length.
void UpwardText(QPainter& painter, QPointF at, const QString& text, bool centred = false);
// `base` followed by a small raised "2" ("ms²"), top-left at `at`.
void SquaredUnit(QPainter& painter, QPointF at, const QString& base);

// The page's ground: light grey framed in black, a line across at `dividerY` and
// one from (`dividerX`, `dividerY`) down to the bottom.
void PageGround(QPainter& painter, QSize size, int dividerY, int dividerX);

// `count` ticks below a horizontal axis at `y`, the first at `x0 + step`; every
// `longEvery`-th tick is long.
void TicksBelow(QPainter& painter, double x0, double y, double step, int count, int longEvery);
// `count` ticks beside a vertical axis at `x`, going up from `bottom`, the first
// at `bottom - step`; on the left of the axis, or on its right with `toRight`.
void TicksBeside(QPainter& painter, double x, double bottom, double step, int count, int longEvery,
                 bool toRight = false);

}  // namespace vireon::chart
