/*
 * A splitter whose bars cannot move its panes. createHandle makes every bar a FixedSplitterHandle.
 * That handle accepts mouse press, move and release events itself, so QSplitter never starts a
 * drag. It paints itself as a flat line and forces the arrow cursor.
 */
#include "vireon/shell/ExSplitterWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vireon {

CExSplitterWnd::CExSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(kBarWidth);
    // No pane can be squeezed down to nothing.
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

QSplitterHandle* CExSplitterWnd::createHandle() { return new FixedSplitterHandle(orientation(), this); }

FixedSplitterHandle::FixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
    setAttribute(Qt::WA_Hover, false);
    setCursor(Qt::ArrowCursor);
}

bool FixedSplitterHandle::event(QEvent* event) {
    // QSplitterHandle gives itself a resize cursor whenever its orientation is set.
    if (event->type() == QEvent::CursorChange && cursor().shape() != Qt::ArrowCursor)
        setCursor(Qt::ArrowCursor);
    return QSplitterHandle::event(event);
}

void FixedSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(contentsRect(), palette().color(QPalette::Mid));
}

// Accepting the event without calling the base class keeps QSplitterHandle from moving the bar.
void FixedSplitterHandle::mousePressEvent(QMouseEvent* event) { event->accept(); }
void FixedSplitterHandle::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void FixedSplitterHandle::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace vireon
