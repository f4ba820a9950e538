/*
 * Turns a resource number into its compiled-in resource path, image or pixmap.
 */
#include "vireon/records/Pictures.h"

#include "vireon/resources/ResourceIds.h"

namespace vireon {

QString PicturePath(int number) { return QString(res::kResourcePathPattern).arg(number); }
QImage PictureImage(int number) { return QImage(PicturePath(number)); }
QPixmap Picture(int number) { return QPixmap(PicturePath(number)); }

}  // namespace vireon
