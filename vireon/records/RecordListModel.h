#pragma once
// The recordings of the selected user as a table: column "" holds the check box
// (the marked flag), column "Filename" the file image and the record's name. The
// model owns its records.
#include <vector>

#include <QAbstractTableModel>

#include "vireon/record/RecordEntry.h"

namespace vireon {

class RecordListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnIndex { kCheckColumn = 0, kFilenameColumn = 1 };
    static constexpr int kCheckWidth = 20;
    static constexpr int kFilenameWidth = 140;

    explicit RecordListModel(QObject* parent = nullptr);

    const std::vector<RecordSummary>& Records() const { return records_; }
    void SetRecords(std::vector<RecordSummary> records);
    // Each record of the batch, in the given order, goes to the front: the last one
    // ends at row 0.
    void InsertFront(const std::vector<RecordSummary>& batch);
    // Removes the rows whose serial numbers are listed, from the last row to the first.
    void RemoveSerials(const std::vector<int32_t>& serials);
    void SetMarked(int row, bool marked);
    // Type-ahead on the file names.
    int FindItem(const QString& typed, int start) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<RecordSummary> records_;
};

}  // namespace vireon
