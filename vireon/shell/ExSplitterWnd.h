#pragma once
// CExSplitterWnd: a splitter whose panes keep their sizes: its bars ignore the mouse
// and keep the arrow cursor, so they can be neither dragged nor mistaken for
// something to drag.
#include <QSplitter>
#include <QSplitterHandle>

namespace vireon {

class CExSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 2;
    explicit CExSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

// The bar of a CExSplitterWnd: it takes the mouse and does nothing with it.
class FixedSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    FixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

protected:
    bool event(QEvent* event) override;
    // A plain line: no grip that would invite a drag.
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace vireon
