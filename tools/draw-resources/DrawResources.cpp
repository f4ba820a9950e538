// Draws the program's icons and bitmaps (vireon/resources/<number>.png) with
// QPainter. Run through tools/draw-resources/draw-resources, which builds and runs
// this file; the PNGs it writes are committed, so the build never runs it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

// The palette for the drawings. kMagenta is the colour OnMaskColour writes for nearly transparent
// pixels. kToolbarFace is the background it blends the other pixels against, so changing either
// one changes the toolbar strip.
const QColor kTeal(0x1f, 0x6f, 0x78);
const QColor kTealDark(0x15, 0x4f, 0x56);
const QColor kBlue(0x2b, 0x5f, 0xa8);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kGreen(0x2e, 0x8b, 0x3e);
const QColor kGrey(0x6b, 0x6b, 0x6b);
const QColor kInk(0x33, 0x33, 0x33);
const QColor kPaper(0xfb, 0xfb, 0xf7);
const QColor kMagenta(0xff, 0x00, 0xff);
const QColor kToolbarFace(0xef, 0xef, 0xef);

// main sets this once from its only argument, before any Save call. Save builds every output path
// from it.
QString g_outDir;

// Writes <g_outDir>/<number>.png; QImage picks the format from the .png suffix. For example,
// number 164 with directory "res" gives "res/164.png". On failure it prints the path and returns
// false instead of stopping, so main can still write the other images.
bool Save(const QImage& image, int number) {
    const QString path = QString("%1/%2.png").arg(g_outDir).arg(number);
    if (!image.save(path)) {
        std::fprintf(stderr, "draw-resources: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The fill is needed because a new QImage's pixels are uninitialised; every drawing starts from
// alpha 0.
QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void Antialiased(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); }

// An ECG trace (P, QRS, T) through the box, as a path.
QPainterPath EcgPath(const QRectF& box) {
    // h is half the box height, so the R spike at mid - h just reaches the box top. The S dip at
    // mid + 0.55h stays inside the bottom. For the 64-pixel program icon the box is (6.4, 14.08,
    // 51.2, 35.84): mid = 32, h = 17.92, and the R tip lands at (30.98, 14.08).
    const double x = box.left(), w = box.width(), mid = box.center().y(), h = box.height() / 2;
    QPainterPath path;
    path.moveTo(x, mid);
    path.lineTo(x + 0.18 * w, mid);
    // A quadratic curve only gets halfway to its control point, so the P bump rises 0.125h, not
    // 0.25h. Screen y grows downward, so minus means up.
    path.quadTo(x + 0.24 * w, mid - 0.25 * h, x + 0.30 * w, mid);
    path.lineTo(x + 0.38 * w, mid);
    // Q dips below the line, R rises to the top, and S dips 0.55h below.
    path.lineTo(x + 0.42 * w, mid + 0.25 * h);
    path.lineTo(x + 0.48 * w, mid - 1.0 * h);
    path.lineTo(x + 0.54 * w, mid + 0.55 * h);
    path.lineTo(x + 0.58 * w, mid);
    path.lineTo(x + 0.66 * w, mid);
    // The T wave peaks at 0.2h above mid, half of its 0.4h control offset.
    path.quadTo(x + 0.74 * w, mid - 0.4 * h, x + 0.82 * w, mid);
    path.lineTo(x + w, mid);
    return path;
}

// The program icon: a teal rounded square with a white ECG trace.
QImage ProgramIcon(int size) {
    // The square is inset 3% per side so its antialiased edge is not clipped at the image border.
    // The corner radius is 18% of the size.
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, kTeal.lighter(115));
    fill.setColorAt(1, kTealDark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.18, s * 0.18);
    p.setBrush(Qt::NoBrush);
    // The pen is 6% of the size with a 1.5-pixel floor. At 64 this gives 3.84; below 25 pixels the
    // floor takes over.
    p.setPen(QPen(Qt::white, std::max(1.5, s * 0.06), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(EcgPath(QRectF(s * 0.1, s * 0.22, s * 0.8, s * 0.56)));
    return image;
}

// A person: head and shoulders in the given colour.
void Person(QPainter& p, const QRectF& box, const QColor& colour) {
    // The head ellipse covers 4%..44% of the height. The body's cubic has both control points at
    // 45%, so its apex sits 3/4 of the way there, about 59% down. That leaves a gap under the
    // head. The outline is a darker shade, w/16 wide with a 1-pixel floor.
    const double w = box.width(), h = box.height();
    p.setPen(QPen(colour.darker(140), std::max(1.0, w / 16)));
    p.setBrush(colour);
    p.drawEllipse(QRectF(box.left() + w * 0.3, box.top() + h * 0.04, w * 0.4, h * 0.4));
    QPainterPath body;
    body.moveTo(box.left() + w * 0.08, box.bottom());
    body.cubicTo(box.left() + w * 0.08, box.top() + h * 0.45, box.right() - w * 0.08, box.top() + h * 0.45,
                 box.right() - w * 0.08, box.bottom());
    // Closing the subpath runs the shape back along the box bottom, so the shoulders are filled.
    body.closeSubpath();
    p.drawPath(body);
}

// Toolbar images are drawn on transparency, then laid on the mask colour: a pixel
// that is mostly transparent becomes magenta (transparent on the toolbar), any other
// is blended with a light toolbar face, so edges stay smooth on light toolbars.
QImage OnMaskColour(const QImage& drawn) {
    // The result is RGB32, with no alpha. An alpha below 64 of 255 becomes the mask colour. Any
    // other pixel is composited as colour*a + face*(1 - a). For example, black at alpha 128 (a ≈
    // 0.502) becomes about 119 in each channel against the 0xef face.
    QImage out(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.alpha() < 64) {
                out.setPixelColor(x, y, kMagenta);
                continue;
            }
            const double a = c.alphaF();
            out.setPixelColor(
                x, y,
                QColor::fromRgbF(static_cast<float>(c.redF() * a + kToolbarFace.redF() * (1 - a)),
                                 static_cast<float>(c.greenF() * a + kToolbarFace.greenF() * (1 - a)),
                                 static_cast<float>(c.blueF() * a + kToolbarFace.blueF() * (1 - a))));
        }
    }
    return out;
}

using Drawing = std::function<void(QPainter&)>;

// Fills an 8-pixel circle centred on (kC, kC), in the lower-right of a 17-pixel cell. It then
// hands `mark` a white 1.5-pixel round-capped pen, so marks draw around kC. That pen stays set
// after Badge returns.
void Badge(QPainter& p, const QColor& colour, const Drawing& mark) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(8.5, 8.5, 8, 8));
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    mark(p);
}

// Leaves the grey pen and white brush set, so callers set their own pen before stroking.
// Coordinates ending in .5 put 1-pixel lines on pixel centres, which keeps them sharp.
void Page(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// 8.5 + 8 / 2, the centre of Badge's circle.
const double kC = 12.5;  // centre of the badge

std::vector<Drawing> ToolbarImages() {
    // The figure fills the upper-left of the 17x17 cell, leaving the lower-right for a badge.
    const QRectF personBox(0.5, 0.5, 12, 13);
    return {
        // 32810 new user
        [=](QPainter& p) {
            Person(p, personBox, kBlue.lighter(130));
            Badge(p, kGreen, [](QPainter& q) {
                // A plus sign 5 pixels across.
                q.drawLine(QPointF(kC - 2.5, kC), QPointF(kC + 2.5, kC));
                q.drawLine(QPointF(kC, kC - 2.5), QPointF(kC, kC + 2.5));
            });
        },
        // 32811 modify user
        [=](QPainter& p) {
            Person(p, personBox, kBlue.lighter(130));
            // A thick flat-capped diagonal stroke, with a short dark stroke continuing from its
            // lower-left end.
            p.setPen(QPen(QColor(0xd9, 0x8c, 0x1f), 2.5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(9.5, 15.5), QPointF(15.5, 9.5));
            p.setPen(QPen(kInk, 1.2));
            p.drawLine(QPointF(8, 17), QPointF(9.6, 15.4));
        },
        // 32812 delete user
        [=](QPainter& p) {
            Person(p, personBox, kBlue.lighter(130));
            Badge(p, kRed, [](QPainter& q) {
                // A 4x4 cross.
                q.drawLine(QPointF(kC - 2, kC - 2), QPointF(kC + 2, kC + 2));
                q.drawLine(QPointF(kC - 2, kC + 2), QPointF(kC + 2, kC - 2));
            });
        },
        // 32813 find user
        [=](QPainter& p) {
            // The figure is shrunk to 11x12 to make room for the lens. The lens fill has alpha
            // 200, so the figure shows faintly through it.
            Person(p, QRectF(0.5, 0.5, 11, 12), kBlue.lighter(130));
            p.setPen(QPen(kInk, 1.6));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(QRectF(7.5, 6.5, 6.5, 6.5));
            p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
            // The lens centre is (10.75, 9.75) with radius 3.25. The handle starts at (13.2,
            // 12.2), about 3.46 from the centre, just outside the rim.
            p.drawLine(QPointF(13.2, 12.2), QPointF(15.8, 14.8));
        },
        // 32786 delete records
        [=](QPainter& p) {
            // A page with a small trace and a red cross badge over its lower right.
            Page(p, QRectF(2.5, 0.5, 10, 14));
            p.setPen(QPen(kTeal, 1));
            p.drawPath(EcgPath(QRectF(3.5, 3.5, 8, 5)));
            Badge(p, kRed, [](QPainter& q) {
                q.drawLine(QPointF(kC - 2, kC - 2), QPointF(kC + 2, kC + 2));
                q.drawLine(QPointF(kC - 2, kC + 2), QPointF(kC + 2, kC - 2));
            });
        },
        // 57609 print preview
        [=](QPainter& p) {
            Page(p, QRectF(1.5, 0.5, 10, 14));
            p.setPen(QPen(kGrey.lighter(140), 1));
            // Five grey lines at y = 3.5, 5.5, 7.5, 9.5 and 11.5.
            for (int y = 3; y <= 11; y += 2) p.drawLine(QPointF(3.5, y + 0.5), QPointF(9.5, y + 0.5));
            p.setPen(QPen(kInk, 1.6));
            // Same lens and handle geometry as the find-user image, with a tinted fill.
            p.setBrush(QColor(210, 230, 250, 220));
            p.drawEllipse(QRectF(7.5, 6.5, 6.5, 6.5));
            p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13.2, 12.2), QPointF(15.8, 14.8));
        },
        // 57607 print
        [=](QPainter& p) {
            // The upper sheet ends at y 6.5. The body, drawn next from y 5.5, covers its lower
            // edge. The white rectangle is then drawn over the body's lower part.
            Page(p, QRectF(4.5, 0.5, 8, 6));
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xb8, 0xbc, 0xc2));
            p.drawRoundedRect(QRectF(0.5, 5.5, 16, 7), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.setPen(QPen(kGrey, 1));
            p.drawRect(QRectF(4.5, 10.5, 8, 6));
            p.setPen(QPen(kGreen, 1.5));
            // A green dot on the body's right side.
            p.drawPoint(QPointF(14, 8));
        },
        // 32822 save to picture
        [=](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xcf, 0xe6, 0xf7));
            p.drawRect(QRectF(0.5, 2.5, 16, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf2, 0xc1, 0x2e));
            p.drawEllipse(QRectF(10.5, 4.5, 3.5, 3.5));
            QPainterPath hills;
            hills.moveTo(1, 14);
            hills.lineTo(6, 7.5);
            hills.lineTo(10, 11.5);
            hills.lineTo(12, 9.5);
            hills.lineTo(16, 14);
            // Closing the path runs back along the bottom from (16, 14) to (1, 14).
            hills.closeSubpath();
            p.setBrush(kGreen);
            p.drawPath(hills);
        },
        // 32819 e-mail
        [=](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(0.5, 3.5, 16, 11));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kBlue, 1.2));
            // The flap runs from both top corners down to (8.5, 10).
            p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(8.5, 10), QPointF(16, 4)}));
        },
        // 32800 analysis settings: three sliders
        [=](QPainter& p) {
            for (int i = 0; i < 3; ++i) {
                // Tracks at y 3.5, 8.5 and 13.5. Each 3x5 knob is centred on its track at x 5, 11
                // or 7.
                const double y = 3.5 + i * 5;
                p.setPen(QPen(kGrey, 1.4));
                p.drawLine(QPointF(1, y), QPointF(16, y));
                const double x = i == 0 ? 5 : i == 1 ? 11 : 7;
                p.setPen(QPen(kInk, 1));
                p.setBrush(kTeal.lighter(130));
                p.drawRect(QRectF(x - 1.5, y - 2.5, 3, 5));
            }
        },
        // 32815 database
        [=](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xe3, 0xb4, 0x4b));
            // The body rectangle plus a full bottom ellipse. The next fill erases their outlines
            // inside the cylinder.
            p.drawRect(QRectF(2.5, 3.5, 12, 10));
            p.drawEllipse(QRectF(2.5, 11, 12, 5));
            p.setPen(Qt::NoPen);
            // With no pen, this fill hides the rectangle's top and bottom edges and the upper arc
            // of the bottom ellipse. Only the lower arc remains as the cylinder's base.
            p.drawRect(QRectF(3, 3.5, 11, 10));
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xf3, 0xd3, 0x85));
            p.drawEllipse(QRectF(2.5, 1, 12, 5));
            // Redraws both side edges, which the pen-less fill partly covered.
            p.drawLine(QPointF(2.5, 3.5), QPointF(2.5, 13.5));
            p.drawLine(QPointF(14.5, 3.5), QPointF(14.5, 13.5));
        },
        // 32797 export
        [=](QPainter& p) {
            Page(p, QRectF(0.5, 0.5, 10, 14));
            p.setPen(QPen(kTeal, 1));
            p.drawPath(EcgPath(QRectF(1.5, 3.5, 8, 5)));
            p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(6.5, 12), QPointF(15, 12));
            // An arrow head on a line leading out to the right.
            p.drawPolyline(QPolygonF({QPointF(12, 9), QPointF(15.2, 12), QPointF(12, 15)}));
        },
        // 57664 about
        [=](QPainter& p) {
            p.setPen(QPen(kBlue.darker(130), 1));
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(0.5, 0.5, 16, 16));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            // A round-capped 2-pixel pen makes drawPoint a round dot above the stem.
            p.drawLine(QPointF(8.5, 7.5), QPointF(8.5, 12.5));
            p.drawPoint(QPointF(8.5, 4.5));
        },
    };
}

// The strip is 17 pixels wide per image; the 13 images give 221. The lambdas' order fixes each
// image's cell. Masking is done once, after all cells are drawn.
QImage ToolbarStrip() {
    const std::vector<Drawing> images = ToolbarImages();
    QImage drawn = Blank(17 * static_cast<int>(images.size()), 17);
    for (size_t i = 0; i < images.size(); ++i) {
        // A fresh painter per cell means the translation and pen state start clean. Each painter
        // is destroyed at the end of its iteration, before the next one opens on the same image.
        QPainter p(&drawn);
        Antialiased(p);
        p.translate(17.0 * static_cast<double>(i), 0);
        images[i](p);
    }
    return OnMaskColour(drawn);
}

QImage UserImages() {
    // Two 16x16 figures side by side. The translation puts the second figure in the right half.
    QImage image = Blank(32, 16);
    QPainter p(&image);
    Antialiased(p);
    Person(p, QRectF(1.5, 1.5, 13, 14), kBlue.lighter(125));
    // The female image: the same figure in a warm red.
    p.translate(16, 0);
    Person(p, QRectF(1.5, 1.5, 13, 14), QColor(0xd0, 0x4a, 0x6a));
    return image;
}

QImage RecordImage() {
    // Left transparent; only the toolbar strip goes through OnMaskColour.
    QImage image = Blank(17, 17);
    QPainter p(&image);
    Antialiased(p);
    Page(p, QRectF(2.5, 0.5, 12, 16));
    p.setPen(QPen(kTeal, 1.2));
    p.drawPath(EcgPath(QRectF(3.5, 4.5, 10, 8)));
    return image;
}

QImage Recorder(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xe8, 0xea, 0xed));
    // The shapes scale with size but pen widths stay at 1 pixel. At 32 the body spans x
    // 7.04..24.96.
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.06, s * 0.56, s * 0.88), s * 0.1, s * 0.1);
    p.setBrush(QColor(0x20, 0x32, 0x36));
    p.drawRect(QRectF(s * 0.3, s * 0.16, s * 0.4, s * 0.3));
    p.setPen(QPen(QColor(0x6f, 0xe3, 0x9a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(EcgPath(QRectF(s * 0.32, s * 0.22, s * 0.36, s * 0.18)));
    p.setPen(QPen(kInk, 1));
    p.setBrush(kTeal);
    p.drawEllipse(QRectF(s * 0.4, s * 0.58, s * 0.2, s * 0.2));
    return image;
}

QImage Computer(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xd5, 0xd8, 0xdc));
    // The corner radius is a fixed 2 pixels, not scaled.
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.12, s * 0.88, s * 0.6), 2, 2);
    p.setBrush(QColor(0x2b, 0x4d, 0x7a));
    p.drawRect(QRectF(s * 0.13, s * 0.19, s * 0.74, s * 0.46));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(EcgPath(QRectF(s * 0.16, s * 0.3, s * 0.68, s * 0.24)));
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xb0, 0xb4, 0xba));
    // The stand neck, then its wider foot.
    p.drawRect(QRectF(s * 0.4, s * 0.72, s * 0.2, s * 0.1));
    p.drawRect(QRectF(s * 0.25, s * 0.82, s * 0.5, s * 0.08));
    return image;
}

// The adapter: a USB plug with its cable; present in green with a check mark,
// absent greyed with a red cross.
QImage Adapter(int size, bool present) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    const QColor body = present ? QColor(0x3a, 0x3f, 0x45) : QColor(0xa8, 0xab, 0xaf);
    // The pen width scales: 2.56 pixels at size 32. All control points lie on y = 0.5s, so the
    // cable is straight.
    p.setPen(QPen(body, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(s * 0.05, s * 0.5);
    cable.cubicTo(s * 0.2, s * 0.5, s * 0.2, s * 0.5, s * 0.3, s * 0.5);
    p.drawPath(cable);
    p.setPen(QPen(body.darker(130), 1));
    p.setBrush(body);
    // The plug body, then its lighter metal tip to the right.
    p.drawRoundedRect(QRectF(s * 0.3, s * 0.36, s * 0.32, s * 0.28), 2, 2);
    p.setBrush(QColor(0xd9, 0xdb, 0xde));
    p.drawRect(QRectF(s * 0.62, s * 0.4, s * 0.24, s * 0.2));
    // The check or cross sits in the lower-right corner, below the plug.
    if (present) {
        p.setPen(QPen(kGreen, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(
            QPolygonF({QPointF(s * 0.58, s * 0.8), QPointF(s * 0.7, s * 0.9), QPointF(s * 0.92, s * 0.7)}));
    } else {
        p.setPen(QPen(kRed, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.62, s * 0.7), QPointF(s * 0.88, s * 0.94));
        p.drawLine(QPointF(s * 0.62, s * 0.94), QPointF(s * 0.88, s * 0.7));
    }
    return image;
}

// The download dialog: an arrow down into a tray with an ECG trace above.
QImage Download(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xe8, 0xea, 0xed));
    QPainterPath tray;
    // The tray outline dips between x 0.3 and 0.7 into a notch 0.74s deep. The arrow tip at 0.66s
    // points into it.
    tray.moveTo(s * 0.08, s * 0.62);
    tray.lineTo(s * 0.08, s * 0.92);
    tray.lineTo(s * 0.92, s * 0.92);
    tray.lineTo(s * 0.92, s * 0.62);
    tray.lineTo(s * 0.7, s * 0.62);
    tray.lineTo(s * 0.62, s * 0.74);
    tray.lineTo(s * 0.38, s * 0.74);
    tray.lineTo(s * 0.3, s * 0.62);
    tray.closeSubpath();
    p.drawPath(tray);
    // The arrow is a filled shape with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    QPainterPath arrow;
    arrow.moveTo(s * 0.42, s * 0.06);
    arrow.lineTo(s * 0.58, s * 0.06);
    arrow.lineTo(s * 0.58, s * 0.4);
    arrow.lineTo(s * 0.74, s * 0.4);
    arrow.lineTo(s * 0.5, s * 0.66);
    arrow.lineTo(s * 0.26, s * 0.4);
    arrow.lineTo(s * 0.42, s * 0.4);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

// A gear of `teeth` teeth around `centre`, with a hole.
QPainterPath Gear(const QPointF& centre, double outer, double inner, double hole, int teeth) {
    // teeth must be at least 1, since it is the divisor. Each tooth adds four rim points: up from
    // the inner radius at -0.32 step, across the outer radius from -0.17 to +0.17, and back down
    // at +0.32. With 8 teeth the step is 45°, and each tooth top spans about 15.3°.
    const double step = 2 * std::numbers::pi / teeth;
    const auto at = [&](double angle, double radius) {
        return centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    };
    QPolygonF rim;
    for (int i = 0; i < teeth; ++i) {
        const double a = i * step;
        rim << at(a - 0.32 * step, inner) << at(a - 0.17 * step, outer) << at(a + 0.17 * step, outer)
            << at(a + 0.32 * step, inner);
    }
    QPainterPath path;
    path.addPolygon(rim);
    path.closeSubpath();
    path.addEllipse(centre, hole, hole);
    // Odd-even filling leaves the hole ellipse empty, because points inside it cross two
    // boundaries. hole must be smaller than inner for that.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// The analysis settings dialog: a small spectrum chart on a card, with a gear.
QImage AnalysisSettings(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    Antialiased(p);
    const double s = size;
    // At 32 the card is (1.6, 2.56, 23.04, 19.84), with its lower-right corner at (24.64, 22.4).
    const QRectF card(s * 0.05, s * 0.08, s * 0.72, s * 0.62);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, s * 0.05, s * 0.05);
    // Axes and a spectrum with a tall low-frequency peak and a smaller one beside it.
    const double left = card.left() + s * 0.08, bottom = card.bottom() - s * 0.08;
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(left, card.top() + s * 0.08), QPointF(left, bottom));
    p.drawLine(QPointF(left, bottom), QPointF(card.right() - s * 0.06, bottom));
    QPainterPath curve;
    curve.moveTo(left, bottom - s * 0.12);
    // The first control point is 0.62s above the axis, so the tall peak rises about 0.37s.
    curve.quadTo(left + s * 0.05, bottom - s * 0.62, left + s * 0.11, bottom - s * 0.2);
    curve.quadTo(left + s * 0.15, bottom - s * 0.08, left + s * 0.22, bottom - s * 0.24);
    curve.quadTo(left + s * 0.28, bottom - s * 0.34, left + s * 0.34, bottom - s * 0.08);
    curve.quadTo(left + s * 0.4, bottom - s * 0.02, left + s * 0.54, bottom - s * 0.03);
    // At 32 the width is max(1.2, 1.6) = 1.6.
    p.setPen(QPen(kBlue, std::max(1.2, s * 0.05), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    // The gear over the card's lower right corner.
    p.setPen(QPen(kTealDark, 1));
    p.setBrush(kTeal.lighter(115));
    // At 32 the gear centre is (22.4, 22.4), on the card's bottom edge. Its radii are 8.64 outer,
    // 6.08 inner and 2.56 hole.
    p.drawPath(Gear(QPointF(s * 0.7, s * 0.7), s * 0.27, s * 0.19, s * 0.08, 8));
    return image;
}

// The splash bitmap: the program's name over a calm grid with an ECG trace. The
// window writes "Loading..." at (200, 200), so that corner stays plain.
QImage Splash() {
    // The image has no alpha and is not cleared with Blank, because fillRect covers every pixel
    // first.
    QImage image(400, 260, QImage::Format_RGB32);
    QPainter p(&image);
    Antialiased(p);
    QLinearGradient fill(0, 0, 0, 260);
    fill.setColorAt(0, QColor(0xf4, 0xf8, 0xf8));
    fill.setColorAt(1, QColor(0xdd, 0xec, 0xee));
    p.fillRect(image.rect(), fill);
    p.setPen(QPen(QColor(0xf0, 0xc8, 0xc8), 1));
    // 19 vertical and 5 horizontal grid lines, all within y 100..180.
    for (int x = 20; x <= 380; x += 20) p.drawLine(QPointF(x + 0.5, 100), QPointF(x + 0.5, 180));
    for (int y = 100; y <= 180; y += 20) p.drawLine(QPointF(20, y + 0.5), QPointF(380, y + 0.5));
    p.setPen(QPen(kTeal, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath trace;
    // Three traces, each 120 wide, tile x 20..380 within y 115..165. Joining them lets one stroke
    // draw them all.
    for (int i = 0; i < 3; ++i) trace.addPath(EcgPath(QRectF(20 + i * 120, 115, 120, 50)));
    p.drawPath(trace);
    // The icon is drawn at twice its displayed size and scaled into the 56x56 box.
    p.drawImage(QRectF(24, 22, 56, 56), ProgramIcon(112));
    QFont title("DejaVu Sans", 26, QFont::Bold);
    p.setFont(title);
    p.setPen(kTealDark);
    p.drawText(QRectF(94, 18, 290, 40), Qt::AlignLeft | Qt::AlignVCenter, "Vireon");
    QFont subtitle("DejaVu Sans", 10);
    p.setFont(subtitle);
    p.setPen(kInk);
    p.drawText(QRectF(96, 56, 290, 22), Qt::AlignLeft | Qt::AlignVCenter,
               "Heart Rate Variability Analysis Software");
    p.setPen(QPen(kTeal.lighter(160), 1));
    // The .5 offsets put the 1-pixel border on the outermost pixels.
    p.drawRect(QRectF(0.5, 0.5, 399, 259));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The application is created before anything is drawn, including the splash text.
    // QGuiApplication takes argc by reference, so the check below sees the arguments it leaves.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-resources OUTDIR\n");
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    // Save runs before `&& ok`, so each image is written even after an earlier failure. Swapping
    // the operands would short-circuit and skip those writes.
    bool ok = Save(ProgramIcon(64), 128);
    ok = Save(Recorder(32), 137) && ok;
    ok = Save(Adapter(32, true), 138) && ok;
    ok = Save(Adapter(32, false), 139) && ok;
    ok = Save(Computer(32), 140) && ok;
    ok = Save(UserImages(), 142) && ok;
    ok = Save(Download(32), 149) && ok;
    ok = Save(Splash(), 152) && ok;
    ok = Save(RecordImage(), 163) && ok;
    ok = Save(AnalysisSettings(32), 164) && ok;
    ok = Save(ToolbarStrip(), 212) && ok;
    // Exit code 1 if any image failed to save, 2 for bad usage, 0 otherwise.
    return ok ? 0 : 1;
}
