#pragma once
// CTimeDomainPage: the second page, "Time Domain": tachogram with heart rate and
// trend, histograms, scatter plot, the time-domain table and the detrending
// method. Apply gives the record the chosen method (and lambda) and asks the view
// for the analysis with a new trend. Controls carry their resource numbers as
// object names ("1023" Apply, ...).
#include <QImage>

#include "vireon/records/MessageBoxes.h"
#include "vireon/views/AnalysisPage.h"
#include "vireon/views/TimeDomainCharts.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vireon {

class CTimeDomainPage final : public AnalysisPage {
    Q_OBJECT
public:
    CTimeDomainPage(AnalysisDocument& document, QWidget* parent);

    // Starts from the record's stored state (the page's Load).
    void Refresh() override;
    // The record was analysed again: the same as Refresh.
    void Reanalysed() override;
    // Where the page's prompts go (until set: message boxes over the page).
    void SetMessageBoxes(MessageBoxes& boxes) { boxes_ = &boxes; }

    // A control by its resource number (nullptr when there is none).
    QWidget* Control(int id) const;
    // The method chosen by the radio buttons (0, 1 or 2).
    int Method() const { return method_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void Load();
    void SelectMethod(int method);
    void Apply();
    // Draws the page into the off-screen picture and schedules its copy.
    void Redraw();

    QtMessageBoxes ownBoxes_{this};
    MessageBoxes* boxes_ = &ownBoxes_;
    TimeDomainPicture picture_;
    bool loaded_ = false;
    int method_ = 0;
    QImage canvas_;

    QRadioButton* firstOrder_ = nullptr;
    QRadioButton* secondOrder_ = nullptr;
    QRadioButton* smoothPriors_ = nullptr;
    QLineEdit* lamda_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace vireon
