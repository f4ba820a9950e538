#pragma once
// CSpectrumPage: the third page, "Frequency Domain": the FFT and AR spectra with their bands, the
// frequency-domain table, band edges and AR order.
#include "vireon/views/AnalysisPage.h"

namespace vireon {

class CSpectrumPage final : public AnalysisPage {
    Q_OBJECT
public:
    CSpectrumPage(AnalysisDocument& document, QWidget* parent);
    void Refresh() override;
};

}  // namespace vireon
