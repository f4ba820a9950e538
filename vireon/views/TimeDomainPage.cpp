#include "vireon/views/TimeDomainPage.h"

#include "vireon/analysis/AnalysisDocument.h"

namespace vireon {

CTimeDomainPage::CTimeDomainPage(AnalysisDocument& document, QWidget* parent)
    : AnalysisPage(document, parent) {}

void CTimeDomainPage::Refresh() { update(); }

}  // namespace vireon
