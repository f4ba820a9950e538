#pragma once
// CSpectrumPage: the third page, "Frequency Domain": the FFT and AR spectra with
// their bands, the frequency-domain table, the band edges and the AR order. Apply
// gives the record the edited bands and order and asks the view for the spectra
// again (the trend is kept); the two display radios switch between the spectra of
// the series as recorded and of the detrended series. Controls carry their
// resource numbers as object names ("1011" the VLF lower edge, ...).
#include <array>
#include <string_view>
#include <utility>

#include <QImage>

#include "vireon/records/MessageBoxes.h"
#include "vireon/views/AnalysisPage.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vireon {

struct AnalysisConfig;

class CSpectrumPage final : public AnalysisPage {
    Q_OBJECT
public:
    CSpectrumPage(AnalysisDocument& document, QWidget* parent);

    // Starts from the record's stored state (the page's Load): the record's bands
    // and AR order in the edits, the spectra as recorded on show, Apply off.
    void Refresh() override;
    // The record was analysed again: the edits as Refresh sets them; the spectra
    // shown stay the ones the user chose.
    void Reanalysed() override;
    // Where the page's prompts go (until set: message boxes over the page).
    void SetMessageBoxes(MessageBoxes& boxes) { boxes_ = &boxes; }

    // A control by its resource number (nullptr when there is none).
    QWidget* Control(int id) const;
    // True while the spectra of the detrended series are shown.
    bool ShowsDetrended() const { return detrended_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void Load(bool keepDisplay);
    void ShowSettings(const AnalysisConfig& config);
    void Edited();
    void SetDisplay(bool detrended);
    void Apply();
    // The edits by the name of their setting, in the order Apply reads them.
    std::array<std::pair<std::string_view, QLineEdit*>, 7> Edits() const;
    // Draws the page into the off-screen picture and schedules its copy.
    void Redraw();

    QtMessageBoxes ownBoxes_{this};
    MessageBoxes* boxes_ = &ownBoxes_;
    bool loaded_ = false;
    bool modified_ = false;
    bool detrended_ = false;
    QImage canvas_;

    std::array<QLineEdit*, 6> bandEdits_{};  // VLF1, VLF2, LF1, LF2, HF1, HF2
    QLineEdit* arOrder_ = nullptr;
    QPushButton* apply_ = nullptr;
    QRadioButton* showRaw_ = nullptr;
    QRadioButton* showDetrended_ = nullptr;
};

}  // namespace vireon
