/*
 * Turns bitmap strips into toolbar icons and gives some buttons a drop-down menu. CutImageList
 * makes the key colour transparent and slices the strip into images. SetImageLists cuts every
 * strip it needs before it changes any state, then builds one icon per slice and hands the icons
 * to the non-separator actions in order, so the actions must already be on the toolbar.
 * AddDropDownButton finds its button through Button, which matches the command id kept in each
 * action's data.
 */
#include "vireon/shell/DropDownToolBar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "vireon/records/Pictures.h"

namespace vireon {

CDropDownToolBar::CDropDownToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName("toolbar");
    setWindowTitle("Toolbar");
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QList<QImage> CDropDownToolBar::CutImageList(const QImage& strip, int imageWidth) {
    QList<QImage> images;
    // A null strip, a width of zero or less, or a strip narrower than one image all give an empty
    // list.
    if (strip.isNull() || imageWidth <= 0 || strip.width() < imageWidth) return images;
    QImage masked = strip.convertToFormat(QImage::Format_ARGB32);
    // The key colour is read after the conversion to ARGB32, so every pixel is compared in the
    // same format. Matching pixels become fully transparent.
    const QRgb mask = masked.pixel(0, 0);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            if (line[x] == mask) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // Leftover columns are dropped. For example, a strip 180 wide with 17-pixel images gives 10
    // images, and its last 10 columns are unused.
    const int count = masked.width() / imageWidth;
    for (int i = 0; i < count; ++i)
        images.push_back(masked.copy(i * imageWidth, 0, imageWidth, masked.height()));
    return images;
}

bool CDropDownToolBar::SetImageLists(int imageWidth, int normalBitmap, int hotBitmap, int disabledBitmap) {
    const QList<QImage> normal = CutImageList(PictureImage(normalBitmap), imageWidth);
    // Any failure returns before images_ is cleared, so the old icons stay.
    if (normal.isEmpty()) return false;
    QList<QImage> hot;
    // A hot bitmap that is 0 or the same as the normal one is skipped, so the icons get no
    // active-mode pixmap.
    if (hotBitmap != 0 && hotBitmap != normalBitmap) {
        hot = CutImageList(PictureImage(hotBitmap), imageWidth);
        if (hot.isEmpty()) return false;
    }
    QList<QImage> disabled;
    if (disabledBitmap != 0 && disabledBitmap != normalBitmap) {
        disabled = CutImageList(PictureImage(disabledBitmap), imageWidth);
        if (disabled.isEmpty()) return false;
    }
    images_.clear();
    for (qsizetype i = 0; i < normal.size(); ++i) {
        QIcon icon(QPixmap::fromImage(normal[i]));
        // If the hot or disabled strip holds fewer images than the normal one, the extra icons go
        // without that mode.
        if (i < hot.size()) icon.addPixmap(QPixmap::fromImage(hot[i]), QIcon::Active);
        if (i < disabled.size()) icon.addPixmap(QPixmap::fromImage(disabled[i]), QIcon::Disabled);
        images_.push_back(icon);
    }
    // The icon size is the first image's size: imageWidth wide and as tall as the strip.
    setIconSize(normal.front().size());
    qsizetype index = 0;
    for (QAction* action : actions()) {
        if (action->isSeparator()) continue;
        // The index counts only non-separator actions. Actions beyond the last image keep the
        // icons they had.
        if (index < images_.size()) action->setIcon(images_[index]);
        ++index;
    }
    return true;
}

void CDropDownToolBar::AddDropDownButton(QWidget* owner, int commandId, QMenu* menu) {
    QToolButton* button = Button(commandId);
    // For an unknown command or a null menu, nothing changes.
    if (button == nullptr || menu == nullptr) return;
    dropDownArrows_ = true;
    button->setMenu(menu);
    // The whole button drops the menu: these buttons have no command of their own.
    button->setPopupMode(QToolButton::InstantPopup);
    // The entry holds guarded pointers, which become null if the menu or owner is destroyed.
    dropDowns_.push_back({commandId, menu, owner});
}

QToolButton* CDropDownToolBar::Button(int commandId) const {
    for (QAction* action : actions()) {
        // qobject_cast gives nullptr when the action's widget is not a tool button.
        if (!action->isSeparator() && action->data().toInt() == commandId)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    }
    return nullptr;
}

}  // namespace vireon
