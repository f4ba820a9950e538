#include "vireon/records/TypeAhead.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace vireon {

int FindRowByPrefix(int rowCount, const std::function<QString(int)>& nameOf, const QString& typed,
                    int start) {
    if (rowCount <= 0) return -1;
    if (start < 0 || start >= rowCount) start = 0;
    for (int step = 0; step < rowCount; ++step) {
        const int row = (start + step) % rowCount;
        if (nameOf(row).startsWith(typed, Qt::CaseInsensitive)) return row;
    }
    return -1;
}

TypeAheadListView::TypeAheadListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(16);
}

void TypeAheadListView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) return;
    if (selectionMode() == QAbstractItemView::SingleSelection &&
        !selectionModel()->isRowSelected(index.row())) {
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    emit rowPressed(index);
}

void TypeAheadListView::SetColumnWidths(std::initializer_list<int> widths) {
    int column = 0;
    for (int width : widths) header()->resizeSection(column++, width);
}

int TypeAheadListView::FirstSelectedRow() const {
    if (selectionModel() == nullptr) return -1;
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (first == -1 || index.row() < first) first = index.row();
    }
    return first;
}

void TypeAheadListView::keyboardSearch(const QString& search) {
    if (!find_ || model() == nullptr || search.isEmpty()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool goesOn = !typed_.isEmpty() && now - lastKeyMs_ < QApplication::keyboardInputInterval();
    lastKeyMs_ = now;
    typed_ = goesOn ? typed_ + search : search;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int start = goesOn ? std::max(current, 0) : current + 1;
    const int row = find_(typed_, start);
    if (row < 0) return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

}  // namespace vireon
