#pragma once
// The program's icons and bitmaps by resource number (compiled-in Qt resources).
#include <QImage>
#include <QPixmap>
#include <QString>

namespace vireon {

// ":/vireon/<number>.png"
QString PicturePath(int number);
// The picture; a null image when there is none of that number.
QImage PictureImage(int number);
QPixmap Picture(int number);

}  // namespace vireon
