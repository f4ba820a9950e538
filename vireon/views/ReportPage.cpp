#include "vireon/views/ReportPage.h"

#include "vireon/analysis/AnalysisDocument.h"

namespace vireon {

CReportPage::CReportPage(AnalysisDocument& document, QWidget* parent) : AnalysisPage(document, parent) {}

void CReportPage::Refresh() { update(); }

}  // namespace vireon
