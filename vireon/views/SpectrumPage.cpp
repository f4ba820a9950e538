#include "vireon/views/SpectrumPage.h"

#include "vireon/analysis/AnalysisDocument.h"

namespace vireon {

CSpectrumPage::CSpectrumPage(AnalysisDocument& document, QWidget* parent) : AnalysisPage(document, parent) {}

void CSpectrumPage::Refresh() { update(); }

}  // namespace vireon
