#include "vireon/views/Analysis.h"

#include <QPalette>

namespace vireon {

CAnalysis::CAnalysis(QWidget* parent) : QWidget(parent) {
    // A calm white page; the tab pages are laid on it.
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);
    setAutoFillBackground(true);
}

// The entry points the record list calls; the analysis view's pages fill them (load
// the record and show it; write back a changed record). Nothing is shown yet.
void CAnalysis::ShowRecord(const RecordSummary&) {}
void CAnalysis::SaveCurrentRecord() {}

}  // namespace vireon
