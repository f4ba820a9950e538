#pragma once
// CAnalysis: the analysis view, the right-hand pane of the main window. It shows the
// record the record list picked on four tab pages. Until those pages exist it is a
// plain white page.
#include <QWidget>

#include "vireon/record/RecordEntry.h"

namespace vireon {

class CAnalysis : public QWidget {
    Q_OBJECT
public:
    explicit CAnalysis(QWidget* parent = nullptr);
    // Shows a record (serialno -1: none).
    void ShowRecord(const RecordSummary& record);
    // Stores the shown record when it was modified.
    void SaveCurrentRecord();
};

}  // namespace vireon
