#pragma once
// CReportPage: the fourth page, "Report": the user's and the record's summary with the findings edit.
#include "vireon/views/AnalysisPage.h"

namespace vireon {

class CReportPage final : public AnalysisPage {
    Q_OBJECT
public:
    CReportPage(AnalysisDocument& document, QWidget* parent);
    void Refresh() override;
};

}  // namespace vireon
