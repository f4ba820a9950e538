#pragma once
// CInformation: the small pane below the record list that shows the date and time of
// the selected recording.
#include <QWidget>

#include "vireon/record/RecordEntry.h"

class QLabel;

namespace vireon {

class CInformation : public QWidget {
    Q_OBJECT
public:
    explicit CInformation(QWidget* parent = nullptr);
    // Replaces the shown record (serialno -1: none) and repaints.
    void SetRecord(const RecordSummary& record);
    const RecordSummary& Record() const { return record_; }

    static constexpr int kTitleHeight = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RecordSummary record_;
    QLabel* title_ = nullptr;
};

}  // namespace vireon
