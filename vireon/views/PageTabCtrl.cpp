/*
 * Keeps a page widget, an enabled flag and an image index for each tab in vectors parallel to the
 * tab indices, and shows only the current tab's page. OnCurrentChanged, fed by the bar's
 * currentChanged signal, hides the previous page, shows the new one and sends a disabled tab back
 * to the previous one. Labels are painted over the style's tab shapes in the colour LabelColour
 * picks, and a highlight follows the mouse, cleared by a polling timer once the cursor leaves its
 * tab.
 */
#include "vireon/views/PageTabCtrl.h"

#include <QCursor>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace vireon {

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QTabBar(parent) {
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which hover
    // highlighting needs.
    setMouseTracking(true);
    setDrawBase(true);
    hoverTimer_.setInterval(kHoverTimerMs);
    connect(&hoverTimer_, &QTimer::timeout, this, &CPageTabCtrl::OnHoverTimer);
    connect(this, &QTabBar::currentChanged, this, &CPageTabCtrl::OnCurrentChanged);
}

// The per-tab entries are pushed before addTab because adding the first tab makes it current, and
// the OnCurrentChanged call that follows already reads enabled_ and pages_ at that index.
void CPageTabCtrl::AddPage(QWidget* page, const QString& label, int imageIndex) {
    enabled_.push_back(true);
    pages_.emplace_back(page);
    imageIndex_.push_back(imageIndex);
    if (page != nullptr) {
        page->move(0, kPageOffset);
        page->setVisible(pages_.size() == 1);
    }
    const int index = addTab(label);
    // The icon is set only when the index falls inside the images set so far; images set later do
    // not reach tabs already added.
    if (imageIndex >= 0 && imageIndex < images_.size()) setTabIcon(index, images_[imageIndex]);
}

void CPageTabCtrl::EnablePage(int index, bool enabled) {
    if (index < 0 || index >= count() || enabled_[index] == enabled) return;
    enabled_[index] = enabled;
    // Qt's own rule keeps clicks and the keyboard off a disabled tab.
    setTabEnabled(index, enabled);
    update(tabRect(index));
}

bool CPageTabCtrl::IsPageEnabled(int index) const {
    // The range check makes -1, which tabAt returns outside every tab, count as disabled.
    return index >= 0 && index < count() && enabled_[static_cast<size_t>(index)];
}

QWidget* CPageTabCtrl::Page(int index) const {
    // Null also once the page widget has been deleted, since the QPointer clears itself.
    return index >= 0 && index < count() ? pages_[static_cast<size_t>(index)].data() : nullptr;
}

bool CPageTabCtrl::SelectPage(int index) {
    if (index == currentIndex() && index >= 0) return true;
    if (!IsPageEnabled(index)) return false;
    // The result is read back rather than assumed, since OnCurrentChanged may put the previous tab
    // back.
    setCurrentIndex(index);
    return currentIndex() == index;
}

void CPageTabCtrl::OnCurrentChanged(int index) {
    // -1 means no tab is current, so no previous page is remembered.
    if (index < 0) {
        previous_ = -1;
        return;
    }
    if (!IsPageEnabled(index) && previous_ >= 0 && previous_ < count()) {
        // A disabled tab became current: the previous tab and its page stay.
        const QSignalBlocker block(this);
        // Signals are blocked so the revert neither re-enters this slot nor reaches other
        // listeners; previous_ is left unchanged.
        setCurrentIndex(previous_);
        return;
    }
    // Going from tab 0 to tab 2 hides page 0, shows page 2 and sets previous_ to 2.
    if (previous_ >= 0 && previous_ != index) {
        if (QWidget* old = Page(previous_)) old->hide();
    }
    if (QWidget* page = Page(index)) page->show();
    previous_ = index;
}

void CPageTabCtrl::SetSelectedColour(const QColor& colour) {
    selectedColour_ = colour;
    useSelected_ = true;
    update();
}

void CPageTabCtrl::SetDisabledColour(const QColor& colour) {
    disabledColour_ = colour;
    useDisabled_ = true;
    update();
}

void CPageTabCtrl::SetNormalColour(const QColor& colour) {
    normalColour_ = colour;
    useNormal_ = true;
    update();
}

// No flag here: LabelColour uses the hover colour only when it is valid, so a default-constructed
// colour gives no highlight.
void CPageTabCtrl::SetHoverColour(const QColor& colour) {
    hoverColour_ = colour;
    update();
}

void CPageTabCtrl::EnableHover(bool enabled) {
    useHover_ = enabled;
    if (!enabled) {
        hoverTimer_.stop();
        SetHovered(-1);
    }
}

// Precedence runs disabled, current, hovered, normal; each falls back to the palette when its
// colour was never set.
QColor CPageTabCtrl::LabelColour(int index) const {
    if (!IsPageEnabled(index))
        return useDisabled_ ? disabledColour_ : palette().color(QPalette::Disabled, QPalette::ButtonText);
    if (index == currentIndex())
        return useSelected_ ? selectedColour_ : palette().color(QPalette::ButtonText);
    if (useHover_ && index == hovered_ && hoverColour_.isValid()) return hoverColour_;
    return useNormal_ ? normalColour_ : palette().color(QPalette::ButtonText);
}

void CPageTabCtrl::paintEvent(QPaintEvent*) {
    // The style draws each tab's shape, but icon and label are drawn here so the label takes the
    // colour from LabelColour.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        QRect area = option.rect;
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            // The icon sits one space width in from the tab's left edge, centred vertically; the
            // label is centred in the area to its right.
            const int indent = fontMetrics().horizontalAdvance(QLatin1Char(' '));
            const QSize size = iconSize();
            const QRect iconRect(area.left() + indent, area.center().y() - size.height() / 2, size.width(),
                                 size.height());
            icon.paint(&painter, iconRect);
            area.setLeft(iconRect.right() + 1);
        }
        painter.setPen(LabelColour(i));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
    }
}

void CPageTabCtrl::SetHovered(int index) {
    if (index == hovered_) return;
    const int old = hovered_;
    hovered_ = index;
    if (old >= 0 && old < count()) update(tabRect(old));
    if (index >= 0 && index < count()) update(tabRect(index));
}

void CPageTabCtrl::mouseMoveEvent(QMouseEvent* event) {
    QTabBar::mouseMoveEvent(event);
    if (!useHover_) return;
    hoverTimer_.start();
    const int under = tabAt(event->position().toPoint());
    // The highlight leaves a tab as soon as the cursor does, and then goes only to an enabled tab
    // under it.
    if (hovered_ >= 0 && under != hovered_) SetHovered(-1);
    if (hovered_ < 0 && IsPageEnabled(under)) SetHovered(under);
}

void CPageTabCtrl::leaveEvent(QEvent* event) {
    QTabBar::leaveEvent(event);
    // Checking at once clears the highlight without waiting for a timer tick.
    if (useHover_) OnHoverTimer();
}

void CPageTabCtrl::OnHoverTimer() {
    // The highlight stays while its tab contains the cursor and the bar is under the mouse;
    // otherwise polling stops and the highlight clears.
    if (hovered_ >= 0 && tabRect(hovered_).contains(mapFromGlobal(QCursor::pos())) && underMouse()) return;
    hoverTimer_.stop();
    SetHovered(-1);
}

}  // namespace vireon
