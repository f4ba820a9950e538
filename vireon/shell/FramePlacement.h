#pragma once
// Where the main window opens: 1024 x 768, centred on the screen, never above or left
// of it, and maximised on a screen of exactly 1024 x 768.
#include <QRect>
#include <QSize>

namespace vireon {

inline constexpr int kFrameWidth = 1024;
inline constexpr int kFrameHeight = 768;

struct FramePlacementResult {
    QRect rect;  // position relative to the screen's top-left corner, and size
    bool maximised = false;
};

FramePlacementResult FramePlacement(QSize screen);

}  // namespace vireon
