#include "vireon/views/Analysis.h"

namespace vireon {

CAnalysis::CAnalysis(QWidget* parent) : QWidget(parent) {}
void CAnalysis::ShowRecord(const RecordSummary&) {}
void CAnalysis::SaveCurrentRecord() {}

}  // namespace vireon
