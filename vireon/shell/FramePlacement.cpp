/*
 * Centres the fixed frame size on a screen and clamps the corner at zero. For example, a 1280 x
 * 1024 screen gives the corner (128, 128).
 */
#include "vireon/shell/FramePlacement.h"

#include <algorithm>

namespace vireon {

FramePlacementResult FramePlacement(QSize screen) {
    FramePlacementResult result;
    const int x = std::max(0, (screen.width() - kFrameWidth) / 2);
    const int y = std::max(0, (screen.height() - kFrameHeight) / 2);
    result.rect = QRect(x, y, kFrameWidth, kFrameHeight);
    result.maximised = screen == QSize(kFrameWidth, kFrameHeight);
    return result;
}

}  // namespace vireon
