#include "vireon/views/EcgPage.h"

#include "vireon/analysis/AnalysisDocument.h"

namespace vireon {

CEcgPage::CEcgPage(AnalysisDocument& document, QWidget* parent) : AnalysisPage(document, parent) {}

void CEcgPage::Refresh() { update(); }

}  // namespace vireon
