#pragma once
// CEcgPage: the first page, "ECG": the tachogram of the whole recording and a 12-second strip on which beats
// are corrected.
#include "vireon/views/AnalysisPage.h"

namespace vireon {

class CEcgPage final : public AnalysisPage {
    Q_OBJECT
public:
    CEcgPage(AnalysisDocument& document, QWidget* parent);
    void Refresh() override;
};

}  // namespace vireon
