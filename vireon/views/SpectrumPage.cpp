/*
 * Holds the frequency-domain page as a widget. Line edits for the six band edges and the AR order,
 * an Apply button and two radio buttons sit over a picture that PaintSpectrumPage draws into
 * canvas_ and paintEvent copies. Load refills the edits from the record's config and clears
 * modified_, and the first user edit after that enables Apply. Apply checks every edit and the
 * band order, stores the config in the document and emits RecalcRequested. The radios only switch
 * detrended_ and redraw.
 */
#include "vireon/views/SpectrumPage.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/views/PageControls.h"
#include "vireon/views/SpectrumCharts.h"

namespace vireon {

namespace {

// Example: 0.15f prints as 0.15 rather than as its full double expansion.
constexpr int kFloatDigits = 6;  // a band edge is shown with the digits a float holds
constexpr int kRadioExtraWidth = 10;

}  // namespace

CSpectrumPage::CSpectrumPage(AnalysisDocument& document, QWidget* parent) : AnalysisPage(document, parent) {
    // The resource number as object name is what Control(id) finds with findChild.
    setObjectName(QString::number(res::kFormSpectrumPage));
    BuildControls();
    // Returns at once while the widget still has no size; resizeEvent draws it later.
    Redraw();
}

void CSpectrumPage::BuildControls() {
    struct Place {
        int id, x, y;
    };
    constexpr Place bands[6] = {
        {res::kEditPageVlfLower, 95, 438}, {res::kEditPageVlfUpper, 165, 438},
        {res::kEditPageLfLower, 95, 463},  {res::kEditPageLfUpper, 165, 463},
        {res::kEditPageHfLower, 95, 488},  {res::kEditPageHfUpper, 165, 488},
    };
    // bandEdits_ and bands share one order, VLF lower to HF upper, the same order Edits() names
    // them in.
    for (size_t i = 0; i < bandEdits_.size(); ++i) {
        bandEdits_[i] = NamedControl(new QLineEdit(this), bands[i].id);
        PlaceControl(bandEdits_[i], bands[i].x, bands[i].y, 50, 20);
    }
    arOrder_ = NamedControl(new QLineEdit(this), res::kEditPageArOrder);
    PlaceControl(arOrder_, 225, 520, 30, 20);
    apply_ = NamedControl(new QPushButton(QStringLiteral("Apply"), this), res::kButtonApply);
    PlaceControl(apply_, 200, 550, 75, 23);
    showRaw_ = NamedControl(new QRadioButton(QStringLiteral("Display Non-detrend PSD"), this),
                            res::kRadioNonDetrendPsd);
    showDetrended_ =
        NamedControl(new QRadioButton(QStringLiteral("Display Detrend PSD"), this), res::kRadioDetrendPsd);
    PlaceTextControl(showRaw_, 52, 580, showRaw_->sizeHint().width() + kRadioExtraWidth, 16);
    PlaceTextControl(showDetrended_, 52, 600, showDetrended_->sizeHint().width() + kRadioExtraWidth, 16);

    // textEdited fires only on user typing, not on setText, so ShowSettings refilling the edits
    // never marks the page modified.
    for (QLineEdit* edit : bandEdits_) connect(edit, &QLineEdit::textEdited, this, &CSpectrumPage::Edited);
    connect(arOrder_, &QLineEdit::textEdited, this, &CSpectrumPage::Edited);
    connect(apply_, &QPushButton::clicked, this, &CSpectrumPage::Apply);
    connect(showRaw_, &QRadioButton::clicked, this, [this] { SetDisplay(false); });
    connect(showDetrended_, &QRadioButton::clicked, this, [this] { SetDisplay(true); });
    // setChecked emits no clicked signal, so detrended_ keeps its initial false here.
    showRaw_->setChecked(true);
    apply_->setEnabled(false);
}

QWidget* CSpectrumPage::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

std::array<std::pair<std::string_view, QLineEdit*>, 7> CSpectrumPage::Edits() const {
    return {{
        {"VLF1", bandEdits_[0]},
        {"VLF2", bandEdits_[1]},
        {"LF1", bandEdits_[2]},
        {"LF2", bandEdits_[3]},
        {"HF1", bandEdits_[4]},
        {"HF2", bandEdits_[5]},
        {"AROrder", arOrder_},
    }};
}

void CSpectrumPage::Refresh() { Load(false); }

void CSpectrumPage::Reanalysed() { Load(true); }

void CSpectrumPage::Load(bool keepDisplay) {
    // loaded_ records whether a record existed at load time; Redraw also requires one at draw
    // time.
    loaded_ = Document().HasRecord();
    ShowSettings(Document().Record().config);
    // Refresh returns to the spectra as recorded; Reanalysed keeps the user's choice.
    if (!keepDisplay) detrended_ = false;
    showRaw_->setChecked(!detrended_);
    showDetrended_->setChecked(detrended_);
    modified_ = false;
    apply_->setEnabled(false);
    Redraw();
}

void CSpectrumPage::ShowSettings(const AnalysisConfig& config) {
    for (const auto& [name, edit] : Edits()) {
        // Dereferenced unchecked: every name in Edits() must have a setting rule.
        const SettingRule& rule = *FindSettingRule(name);
        edit->setText(rule.IsBandEdge()
                          ? QString::number(static_cast<double>(config.*rule.band), 'g', kFloatDigits)
                          : QString::number(config.*rule.whole));
    }
}

void CSpectrumPage::Edited() {
    // The first change after a load or an Apply.
    if (modified_) return;
    modified_ = true;
    apply_->setEnabled(true);
}

void CSpectrumPage::SetDisplay(bool detrended) {
    // Clicking the display already shown does nothing and skips the redraw.
    if (detrended == detrended_) return;
    detrended_ = detrended;
    Redraw();
}

void CSpectrumPage::Apply() {
    // Kept apart from config so an order refusal can put the record's own values back in the
    // edits.
    const AnalysisConfig current = Document().Record().config;
    AnalysisConfig config = current;
    for (const auto& [name, edit] : Edits()) {
        const SettingRule& rule = *FindSettingRule(name);
        const QString text = edit->text().trimmed();
        bool isNumber = false;
        double value = 0.0;
        if (rule.IsBandEdge()) {
            value = text.toDouble(&isNumber);
            // The parsed value is stored before it is checked; config is local and dropped on any
            // early return.
            config.*rule.band = static_cast<float>(value);
        } else {
            value = text.toInt(&isNumber);
            config.*rule.whole = static_cast<int32_t>(value);
        }
        // The first edit that fails to parse or is out of range, in Edits() order, stops Apply.
        if (isNumber && rule.Accepts(value)) continue;
        // Out of range: the prompt, and the edit to correct; nothing is applied.
        boxes_->Show(kCaptionProgram, FromCore(rule.prompt), ReportIcon::Warning);
        FocusWithTextSelected(edit);
        return;
    }
    // Runs only once every field has passed its own rule; refused->field names the edit to focus.
    if (const auto refused = CheckBandOrder(config)) {
        // Bands out of order: the record's own settings come back, without a message.
        ShowSettings(current);
        modified_ = false;
        apply_->setEnabled(false);
        for (const auto& [name, edit] : Edits())
            if (name == refused->field) FocusWithTextSelected(edit);
        return;
    }
    if (const auto problem = Document().SetConfig(config)) {
        // Only settings the record already held out of their rules get here.
        boxes_->Show(kCaptionProgram, FromCore(problem->message), ReportIcon::Warning);
        return;
    }
    // Apply is switched off only after the document has taken the config.
    modified_ = false;
    apply_->setEnabled(false);
    emit RecalcRequested(2, false);
}

void CSpectrumPage::Redraw() {
    if (width() <= 0 || height() <= 0) return;
    // A fresh image the size of the widget each time.
    canvas_ = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&canvas_);
    // The record is drawn only if it was there at load time and still is.
    const bool shown = loaded_ && Document().HasRecord();
    PaintSpectrumPage(painter, size(), shown ? &Document().Record() : nullptr, detrended_);
    // Schedules paintEvent, which copies the canvas to the screen.
    update();
}

void CSpectrumPage::resizeEvent(QResizeEvent* event) {
    AnalysisPage::resizeEvent(event);
    // The canvas must match the new size, so every resize redraws it.
    Redraw();
}

void CSpectrumPage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

}  // namespace vireon
