/*
 * Keeps the document that every tab page reads and edits.
 */
#include "vireon/views/AnalysisPage.h"

namespace vireon {

AnalysisPage::AnalysisPage(AnalysisDocument& document, QWidget* parent)
    : QWidget(parent), document_(document) {}

}  // namespace vireon
