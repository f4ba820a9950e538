/*
 * Implements a two-column table model over RecordSummary values: a check column backed by each
 * record's marked flag and a filename column with the record-file image. Rows are replaced
 * wholesale, added at the front, or removed by serial number, each with the matching model signals
 * so attached views stay consistent.
 */
#include "vireon/records/RecordListModel.h"

#include <algorithm>

#include "vireon/records/ListImages.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/records/TypeAhead.h"

namespace vireon {

RecordListModel::RecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordListModel::SetRecords(std::vector<RecordSummary> records) {
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

// Inserts the batch in reverse, so [a, b, c] becomes rows c, b, a ahead of the existing records.
void RecordListModel::InsertFront(const std::vector<RecordSummary>& batch) {
    if (batch.empty()) return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(batch.size()) - 1);
    records_.insert(records_.begin(), batch.rbegin(), batch.rend());
    endInsertRows();
}

// Walks from the bottom so each erase shifts only rows already visited. Every record whose serial
// is listed is removed, each with its own signals, and serials not present are ignored.
void RecordListModel::RemoveSerials(const std::vector<int32_t>& serials) {
    for (int row = rowCount() - 1; row >= 0; --row) {
        const int32_t serial = records_[static_cast<size_t>(row)].serialno;
        if (std::find(serials.begin(), serials.end(), serial) == serials.end()) continue;
        beginRemoveRows(QModelIndex(), row, row);
        records_.erase(records_.begin() + row);
        endRemoveRows();
    }
}

// Out-of-range rows are ignored. Only the check-state role of that one cell is reported as
// changed.
void RecordListModel::SetMarked(int row, bool marked) {
    if (row < 0 || row >= rowCount()) return;
    records_[static_cast<size_t>(row)].marked = marked ? 1 : 0;
    const QModelIndex cell = index(row, kCheckColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

// Type-ahead over the filenames, delegated to FindRowByPrefix from row `start`.
int RecordListModel::FindItem(const QString& typed, int start) const {
    return FindRowByPrefix(
        rowCount(), [this](int row) { return FromCore(records_[static_cast<size_t>(row)].filename); }, typed,
        start);
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RecordSummary& record = records_[static_cast<size_t>(index.row())];
    if (index.column() == kCheckColumn) {
        // The check column carries nothing except the check state.
        if (role == Qt::CheckStateRole) return record.marked != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return FromCore(record.filename);
        case Qt::DecorationRole: {
            QImage image = RecordFileImage();
            // A null strip image gives no decoration.
            if (!image.isNull()) return image;
            return {};
        }
        default:
            return {};
    }
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check state of the check column can be edited. A checked value marks the record and
    // anything else unmarks it.
    if (!index.isValid() || index.column() != kCheckColumn || role != Qt::CheckStateRole) return false;
    SetMarked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    return true;
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == kCheckColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The check column has an empty caption; any other section gets no header.
    if (section == kCheckColumn) return QString();
    if (section == kFilenameColumn) return QStringLiteral("Filename");
    return {};
}

}  // namespace vireon
