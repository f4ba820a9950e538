#pragma once
// The small images of the lists, cut from the bitmap strips of the resources
// (":/vireon/<number>.png"), white made transparent. A missing strip gives null
// images: the lists then show no images.
#include <QImage>
#include <QString>

namespace vireon {

// Image `index` of a strip of images `width` pixels wide; null when the strip is
// missing or too short.
QImage StripImage(const QString& resourcePath, int width, int index);

// The user images (bitmap 142, 16 pixels): the male image, or the female one for
// any sex other than "Male".
QImage UserSexImage(bool male);
// The file image of the record list (bitmap 163, 17 pixels, image 0).
QImage RecordFileImage();

}  // namespace vireon
