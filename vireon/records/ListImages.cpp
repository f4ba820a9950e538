/*
 * Cuts single images out of the resource bitmap strips and turns their white pixels transparent.
 * The user and record images are cached once per process on their first call.
 */
#include "vireon/records/ListImages.h"

#include <QColor>

#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

// Fills the resource path pattern with the bitmap number.
QString ResourcePath(int number) { return QString::fromLatin1(res::kResourcePathPattern).arg(number); }

}  // namespace

QImage StripImage(const QString& resourcePath, int width, int index) {
    const QImage strip(resourcePath);
    // Null when the strip is missing, the width is not positive, or the image would run past the
    // strip's end. For example, width 16 and index 1 need a strip at least 32 pixels wide.
    if (strip.isNull() || width <= 0 || (index + 1) * width > strip.width()) return {};
    // ARGB32 is used so that each scan line can be read as an array of QRgb.
    QImage image = strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // ORing in full alpha makes any white pixel compare equal whatever its alpha, and it
            // becomes fully transparent.
            if ((line[x] | 0xff000000u) == white) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

QImage UserSexImage(bool male) {
    // Built once on the first call; index 0 is the male image and index 1 the female one.
    static const QImage images[2] = {StripImage(ResourcePath(res::kBitmapUserImages), 16, 0),
                                     StripImage(ResourcePath(res::kBitmapUserImages), 16, 1)};
    return images[male ? 0 : 1];
}

QImage RecordFileImage() {
    static const QImage image = StripImage(ResourcePath(res::kBitmapRecordImages), 17, 0);
    return image;
}

}  // namespace vireon
