#pragma once
// CPageTabCtrl: the tab bar of the analysis view. Each tab has a page window (a
// sibling placed below the bar) that is shown while its tab is current; tabs can be
// disabled, and a disabled tab cannot be made current by click, keyboard or code.
// The labels are drawn in colours of their own: selected, disabled, normal, and a
// hover colour for the tab under the mouse when hover highlighting is on.
#include <vector>

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

namespace vireon {

class CPageTabCtrl : public QTabBar {
    Q_OBJECT
public:
    // The y position, in the parent, at which pages are placed.
    static constexpr int kPageOffset = 28;
    static constexpr int kHoverTimerMs = 10;

    explicit CPageTabCtrl(QWidget* parent = nullptr);

    // Images the tabs may use by index.
    void SetImageList(QList<QIcon> images) { images_ = std::move(images); }

    // Appends a tab for `page` (moved to (0, kPageOffset), size kept), shown if it is
    // the first page and hidden otherwise.
    void AddPage(QWidget* page, const QString& label, int imageIndex = -1);
    void EnablePage(int index, bool enabled);
    // True when the tab is current afterwards; false, changing nothing, for a
    // disabled tab or an index out of range.
    bool SelectPage(int index);
    bool IsPageEnabled(int index) const;
    QWidget* Page(int index) const;

    // Colours of the labels; each one set replaces the palette's default.
    void SetSelectedColour(const QColor& colour);
    void SetDisabledColour(const QColor& colour);
    void SetNormalColour(const QColor& colour);
    void SetHoverColour(const QColor& colour);
    void EnableHover(bool enabled);
    // The tab highlighted under the mouse (-1: none).
    int HoveredTab() const { return hovered_; }

    // The colour the label of a tab is drawn in now.
    QColor LabelColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnCurrentChanged(int index);
    void OnHoverTimer();
    void SetHovered(int index);

    std::vector<bool> enabled_;
    std::vector<QPointer<QWidget>> pages_;
    QList<QIcon> images_;
    std::vector<int> imageIndex_;
    QColor selectedColour_, disabledColour_, normalColour_, hoverColour_;
    bool useSelected_ = false, useDisabled_ = false, useNormal_ = false, useHover_ = false;
    bool hover_ = false;
    int hovered_ = -1;
    int previous_ = -1;  // the current tab before a change of selection
    QTimer hoverTimer_;
};

}  // namespace vireon
