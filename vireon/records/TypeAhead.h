#pragma once
// Type-ahead in the lists: the typed text is compared, ignoring case, with the start
// of each row's name, from a start row onwards and on from row 0 after the last row.
#include <functional>

#include <QString>
#include <QTreeView>

namespace vireon {

// The first row from `start` (row 0 when it lies beyond the end), wrapping once,
// whose name begins with `typed` (case-insensitive); -1 when none does.
int FindRowByPrefix(int rowCount, const std::function<QString(int)>& nameOf, const QString& typed, int start);

// A report list: single or extended selection of whole rows, no tree decoration,
// the columns' widths as given, type-ahead through a find function.
class TypeAheadListView : public QTreeView {
    Q_OBJECT
public:
    // Finds the row for typed text from a start row (-1: none).
    using FindItem = std::function<int(const QString& typed, int start)>;

    explicit TypeAheadListView(QWidget* parent = nullptr);
    void SetFindItem(FindItem find) { find_ = std::move(find); }
    // Sets the widths of the first columns, in pixels.
    void SetColumnWidths(std::initializer_list<int> widths);
    // The lowest-numbered selected row, or -1.
    int FirstSelectedRow() const;

    // Typing extends the text while keys come within the keyboard input interval;
    // a fresh text starts after the current row, a longer one at the current row.
    void keyboardSearch(const QString& search) override;

signals:
    // A row was pressed with the left button (also on its check box).
    void rowPressed(const QModelIndex& index);

protected:
    // In a single-selection list a press on a row's check box selects the row too.
    void mousePressEvent(QMouseEvent* event) override;

private:
    FindItem find_;
    QString typed_;
    qint64 lastKeyMs_ = 0;
};

}  // namespace vireon
