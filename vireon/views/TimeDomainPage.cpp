/*
 * The page shows the time-domain charts and lets the user pick the detrending method (and lambda
 * for smooth priors). Refresh and Reanalysed both run Load, which rebuilds the picture and resets
 * the controls from the record's stored config. Choosing a different method enables Apply. Apply
 * checks lambda, hands the new config to the document and, once it is accepted, asks for a
 * recalculation. Drawing goes into an off-screen image on load and on resize, and paintEvent only
 * copies that image.
 */
#include "vireon/views/TimeDomainPage.h"

#include <algorithm>

#include <QLabel>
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

namespace vireon {

namespace {

// Method number for smooth priors; the radio buttons map first and second order polynomials to 0
// and 1.
constexpr int kMethodSmoothPriors = 2;

}  // namespace

CTimeDomainPage::CTimeDomainPage(AnalysisDocument& document, QWidget* parent)
    : AnalysisPage(document, parent) {
    setObjectName(QString::number(res::kFormTimeDomainPage));
    BuildControls();
    Redraw();
}

void CTimeDomainPage::BuildControls() {
    firstOrder_ = NamedControl(new QRadioButton(QStringLiteral("First Order Polynomial"), this),
                               res::kRadioPageFirstOrder);
    secondOrder_ = NamedControl(new QRadioButton(QStringLiteral("Second Order Polynomial"), this),
                                res::kRadioPageSecondOrder);
    smoothPriors_ =
        NamedControl(new QRadioButton(QStringLiteral("Smooth priors :"), this), res::kRadioPageSmoothPriors);
    lamda_ = NamedControl(new QLineEdit(this), res::kEditPageLamda);
    apply_ = NamedControl(new QPushButton(QStringLiteral("Apply"), this), res::kButtonApply);
    PlaceTextControl(firstOrder_, 65, 520, 150, 12);
    PlaceTextControl(secondOrder_, 65, 540, 150, 12);
    PlaceTextControl(smoothPriors_, 65, 560, 100, 12);
    // "Lamda" and its edit follow the radio button when its text is wider than its place.
    auto* lamdaLabel = new QLabel(QStringLiteral("Lamda"), this);
    // Example: if the radio button ends at pixel 164, the label starts at max(165, 168) = 168. The
    // edit then starts at max(205, 207) = 207.
    PlaceTextControl(lamdaLabel, std::max(165, smoothPriors_->geometry().right() + 4), 560, 36, 17);
    PlaceControl(lamda_, std::max(205, lamdaLabel->geometry().right() + 4), 560, 40, 17);
    PlaceTextControl(apply_, 190, 590, 60, 20);

    connect(firstOrder_, &QRadioButton::clicked, this, [this] { SelectMethod(0); });
    connect(secondOrder_, &QRadioButton::clicked, this, [this] { SelectMethod(1); });
    connect(smoothPriors_, &QRadioButton::clicked, this, [this] { SelectMethod(kMethodSmoothPriors); });
    connect(lamda_, &QLineEdit::textEdited, this, [this] { apply_->setEnabled(true); });
    connect(apply_, &QPushButton::clicked, this, &CTimeDomainPage::Apply);
    // Initial state until the first Load: first order, lambda locked, nothing to apply.
    firstOrder_->setChecked(true);
    lamda_->setEnabled(false);
    apply_->setEnabled(false);
}

// Searches all descendants by object name and returns the first match, or nullptr.
QWidget* CTimeDomainPage::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CTimeDomainPage::Refresh() { Load(); }

void CTimeDomainPage::Reanalysed() { Load(); }

void CTimeDomainPage::Load() {
    const AnalysisDocument& doc = Document();
    loaded_ = doc.HasRecord();
    // Without a record the picture is empty, so only the page's ground and texts are drawn.
    picture_ = loaded_ ? TimeDomainPictureOf(doc.Record()) : TimeDomainPicture{};
    const AnalysisConfig& config = doc.Record().config;
    method_ = config.Method;
    firstOrder_->setChecked(method_ == 0);
    secondOrder_->setChecked(method_ == 1);
    smoothPriors_->setChecked(method_ == kMethodSmoothPriors);
    lamda_->setEnabled(method_ == kMethodSmoothPriors);
    lamda_->setText(QString::number(config.Lamda));
    // The controls now match the stored config, so there is nothing to apply.
    apply_->setEnabled(false);
    Redraw();
}

void CTimeDomainPage::SelectMethod(int method) {
    // Choosing the method already chosen changes nothing.
    if (method != method_) apply_->setEnabled(true);
    // Method() reports this unapplied choice until Load resets it from the config.
    method_ = method;
    lamda_->setEnabled(method == kMethodSmoothPriors);
}

void CTimeDomainPage::Apply() {
    // Apply is disabled first, and each failure path enables it again so the user can retry.
    apply_->setEnabled(false);
    AnalysisConfig config = Document().Record().config;
    if (method_ == kMethodSmoothPriors) {
        const SettingRule& rule = *FindSettingRule("Lamda");
        bool isNumber = false;
        // Text that is empty or not an integer, such as "1e3", fails here. For the other methods
        // the stored lambda is kept unchanged.
        const int lamda = lamda_->text().trimmed().toInt(&isNumber);
        if (!isNumber || !rule.Accepts(lamda)) {
            boxes_->Show(kCaptionProgram, FromCore(rule.prompt), ReportIcon::Warning);
            apply_->setEnabled(true);
            FocusWithTextSelected(lamda_);
            return;
        }
        config.Lamda = lamda;
    }
    config.Method = method_;
    if (const auto problem = Document().SetConfig(config)) {
        // Only settings the record already held out of their rules get here.
        boxes_->Show(kCaptionProgram, FromCore(problem->message), ReportIcon::Warning);
        apply_->setEnabled(true);
        return;
    }
    // Emitted only after the document has accepted the config.
    emit RecalcRequested(1, true);
}

void CTimeDomainPage::Redraw() {
    // A page with no area yet is skipped; the later resizeEvent draws it.
    if (width() <= 0 || height() <= 0) return;
    canvas_ = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&canvas_);
    TimeDomainPicture none;
    // The record may have gone since the last Load, so the empty picture is used then.
    PaintTimeDomainPage(painter, size(), loaded_ && Document().HasRecord() ? picture_ : none);
    update();
}

void CTimeDomainPage::resizeEvent(QResizeEvent* event) {
    AnalysisPage::resizeEvent(event);
    Redraw();
}

void CTimeDomainPage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

}  // namespace vireon
