#pragma once
// CDropDownToolBar: the main window's toolbar. Its button images come from one
// bitmap strip (all images the same width, the strip's first pixel naming the colour
// that is transparent), and some of its buttons drop down a menu.
#include <vector>

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QToolBar>

class QMenu;
class QToolButton;

namespace vireon {

class CDropDownToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CDropDownToolBar(QWidget* parent = nullptr);

    // Cuts the bitmaps (resource numbers; 0 skips the hot or disabled one) into
    // images `imageWidth` wide and gives them to the buttons in order, separators
    // left out. The hot bitmap serves the icons' active mode and the disabled one
    // their disabled mode; a disabled bitmap that is the normal one adds nothing, so
    // disabled buttons are greyed as usual. False, leaving the images as they were,
    // when a bitmap is missing or narrower than one image.
    bool SetImageLists(int imageWidth, int normalBitmap, int hotBitmap, int disabledBitmap);

    // Makes the button of `commandId` drop `menu` below itself when pressed; the
    // menu's commands reach `owner` through the menu's own actions.
    void AddDropDownButton(QWidget* owner, int commandId, QMenu* menu);

    // The button of a command (the action's data is the command id); nullptr if none.
    QToolButton* Button(int commandId) const;
    // The images of the buttons, in button order.
    const QList<QIcon>& Images() const { return images_; }
    bool DropDownArrows() const { return dropDownArrows_; }

    // The images of a strip: `imageWidth` wide, as many as fit, every pixel of the
    // first pixel's colour made transparent. Empty for a strip narrower than one image.
    static QList<QImage> CutImageList(const QImage& strip, int imageWidth);

private:
    struct DropDownEntry {
        int commandId;
        QPointer<QMenu> menu;
        QPointer<QWidget> owner;
    };

    bool dropDownArrows_ = false;
    std::vector<DropDownEntry> dropDowns_;
    QList<QIcon> images_;
};

}  // namespace vireon
