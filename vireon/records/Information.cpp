#include "vireon/records/Information.h"

namespace vireon {

CInformation::CInformation(QWidget* parent) : QWidget(parent) { record_.serialno = -1; }

void CInformation::SetRecord(const RecordSummary& record) {
    record_ = record;
    update();
}

}  // namespace vireon
