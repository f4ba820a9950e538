#pragma once
// CTimeDomainPage: the second page, "Time Domain": tachogram with heart rate and trend, histograms, scatter
// plot, the time-domain table and the detrending method.
#include "vireon/views/AnalysisPage.h"

namespace vireon {

class CTimeDomainPage final : public AnalysisPage {
    Q_OBJECT
public:
    CTimeDomainPage(AnalysisDocument& document, QWidget* parent);
    void Refresh() override;
};

}  // namespace vireon
