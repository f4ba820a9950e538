#pragma once
// Small helpers for the controls the chart pages place at fixed positions: the
// resource number as object name, a place that keeps the control's own height,
// and an edit focused with its text selected after a refused value.
#include <algorithm>

#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace vireon {

template <typename W>
W* NamedControl(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Places `widget` at (x, y, width, height); a control that needs more height than
// given keeps its own, centred on the given place.
inline void PlaceControl(QWidget* widget, int x, int y, int width, int height) {
    const int needed = std::max(height, widget->sizeHint().height());
    widget->setGeometry(x, y - (needed - height) / 2, width, needed);
}

// The same for a control that shows a text (a radio button, a label): when the
// system's font is wider than the one the place was made for, it keeps the width
// its text needs.
inline void PlaceTextControl(QWidget* widget, int x, int y, int width, int height) {
    PlaceControl(widget, x, y, std::max(width, widget->sizeHint().width()), height);
}

inline void FocusWithTextSelected(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

}  // namespace vireon
