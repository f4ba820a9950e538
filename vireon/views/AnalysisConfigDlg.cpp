/*
 * Shows a modal dialog that edits the analysis settings row of the default database. The
 * constructor builds the controls, loads the stored row into config_ and then writes config_ into
 * the radio buttons and edits. OK reads the edits back into config_ in a fixed order, each against
 * its SettingRule. It then puts back a refused band edge, checks the whole configuration, saves
 * it, and closes only after the save succeeds. Each control's object name is its resource number,
 * which is how Control(id) finds it.
 */
#include "vireon/views/AnalysisConfigDlg.h"

#include <array>
#include <optional>
#include <string_view>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vireon/common/MessageCaptions.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

// Object names for the two buttons, so that Control can find them by number like the other
// controls.
constexpr int kButtonOk = 1;
constexpr int kButtonCancel = 2;
constexpr int kEditWidth = 64;
constexpr int kFloatDigits = 6;  // a band edge is shown with the digits a float holds

// The values the dialog shows before any are loaded.
AnalysisConfig StartValues() {
    // Members not set here keep AnalysisConfig's own defaults, including RS, which LoadSettings
    // carries over.
    AnalysisConfig c;
    c.Method = 0;
    c.Lamda = 200;
    c.AROrder = 16;
    return c;
}

// Sets the object name to the decimal id that Control later searches for, and returns the same
// pointer so a control can be named where it is created.
template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QLineEdit* NewEdit(QWidget* parent, int id) {
    auto* edit = Named(new QLineEdit(parent), id);
    edit->setFixedWidth(kEditWidth);
    return edit;
}

// The pattern's placeholder is filled with the resource number.
QString PicturePathOf(int number) { return QString::fromLatin1(res::kResourcePathPattern).arg(number); }

}  // namespace

CAnalysisConfigDlg::CAnalysisConfigDlg(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), boxes_(boxes), config_(StartValues()) {
    setObjectName(QString::number(res::kDialogAnalysisConfig));
    setWindowTitle(QStringLiteral("Anlaysis Configuration Setting"));
    setWindowIcon(QIcon(PicturePathOf(res::kIconAnalysisConfig)));
    // The controls must exist before SetMethod and ShowFields write into them. SetMethod runs
    // after LoadSettings so that the stored method chooses the checked radio and decides whether
    // lambda can be edited.
    BuildControls();
    LoadSettings();
    SetMethod(config_.Method);
    ShowFields();
}

void CAnalysisConfigDlg::BuildControls() {
    lamda_ = NewEdit(this, res::kEditLamda);
    vlfLower_ = NewEdit(this, res::kEditVlfLower);
    vlfUpper_ = NewEdit(this, res::kEditVlfUpper);
    lfLower_ = NewEdit(this, res::kEditLfLower);
    lfUpper_ = NewEdit(this, res::kEditLfUpper);
    hfLower_ = NewEdit(this, res::kEditHfLower);
    hfUpper_ = NewEdit(this, res::kEditHfUpper);
    arOrder_ = NewEdit(this, res::kEditArOrder);
    firstOrder_ =
        Named(new QRadioButton(QStringLiteral("First order polynomial"), this), res::kRadioFirstOrder);
    secondOrder_ =
        Named(new QRadioButton(QStringLiteral("Second order polynomial"), this), res::kRadioSecondOrder);
    smoothPriors_ = Named(new QRadioButton(QStringLiteral("Smooth priors :"), this), res::kRadioSmoothPriors);
    // The numbers 0, 1 and 2 are the method values in config_. SetMethod also enables the lambda
    // edit only for smooth priors.
    connect(firstOrder_, &QRadioButton::clicked, this, [this] { SetMethod(0); });
    connect(secondOrder_, &QRadioButton::clicked, this, [this] { SetMethod(1); });
    connect(smoothPriors_, &QRadioButton::clicked, this, [this] { SetMethod(2); });

    auto* group = new QGroupBox(QStringLiteral("HRV Analysis Configuration "), this);
    auto* inGroup = new QVBoxLayout(group);

    inGroup->addWidget(new QLabel(QStringLiteral("The Method of detrending of RR series :"), group));
    auto* methods = new QGridLayout;
    methods->setContentsMargins(16, 0, 0, 0);
    methods->addWidget(firstOrder_, 0, 0);
    methods->addWidget(secondOrder_, 1, 0);
    methods->addWidget(smoothPriors_, 2, 0);
    methods->addWidget(new QLabel(QStringLiteral("Lamda"), group), 2, 1, Qt::AlignRight);
    methods->addWidget(lamda_, 2, 2);
    methods->setColumnStretch(3, 1);
    inGroup->addLayout(methods);
    inGroup->addSpacing(8);

    inGroup->addWidget(new QLabel(QStringLiteral("Frequency Band Range :"), group));
    auto* bands = new QGridLayout;
    bands->setContentsMargins(16, 0, 0, 0);
    // Each row pairs a band's label with its lower and upper edits. These fill grid columns 0 to 4
    // as name, lower, "~", upper, "Hz".
    const std::array<std::pair<const char*, std::pair<QLineEdit*, QLineEdit*>>, 3> rows = {{
        {"VLF", {vlfLower_, vlfUpper_}},
        {"LF", {lfLower_, lfUpper_}},
        {"HF", {hfLower_, hfUpper_}},
    }};
    int row = 0;
    for (const auto& [name, edits] : rows) {
        bands->addWidget(new QLabel(QString::fromLatin1(name), group), row, 0);
        bands->addWidget(edits.first, row, 1);
        bands->addWidget(new QLabel(QStringLiteral("~"), group), row, 2, Qt::AlignCenter);
        bands->addWidget(edits.second, row, 3);
        bands->addWidget(new QLabel(QStringLiteral("Hz"), group), row, 4);
        ++row;
    }
    bands->setColumnMinimumWidth(0, 32);
    // The empty stretching column 5 keeps the band rows packed to the left.
    bands->setColumnStretch(5, 1);
    inGroup->addLayout(bands);
    inGroup->addSpacing(8);

    auto* arRow = new QHBoxLayout;
    arRow->addWidget(new QLabel(QStringLiteral("The Order of AR Model :"), group));
    arRow->addWidget(arOrder_);
    arRow->addStretch(1);
    inGroup->addLayout(arRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), kButtonOk);
    Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), kButtonCancel);
    ok->setDefault(true);
    // accepted goes to the overridden accept, which can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CAnalysisConfigDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAnalysisConfigDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// findChild searches all descendants by object name and returns nullptr when no control carries
// the number.
QWidget* CAnalysisConfigDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CAnalysisConfigDlg::LoadSettings() {
    // Messages from opening or reading the database go to the dialog's message boxes.
    WindowReporter reporter(boxes_);
    CRecordDatabase db(reporter);
    std::optional<AnalysisConfig> stored;
    // The row as stored, so that settings that break the rules can be corrected here.
    if (!db.OpenOrCreateDefault() || !db.LoadStoredConfig(stored) || !stored) return;
    // RS is saved before the stored row replaces config_ and written back afterwards.
    const float rs = config_.RS;  // not one of the dialog's values
    config_ = *stored;
    config_.RS = rs;
}

// Exactly the radio that matches the method is checked. A value outside 0 to 2 checks none of them
// and disables lambda, and CheckAnalysisConfig catches that case on OK.
void CAnalysisConfigDlg::SetMethod(int method) {
    config_.Method = method;
    firstOrder_->setChecked(method == 0);
    secondOrder_->setChecked(method == 1);
    smoothPriors_->setChecked(method == 2);
    lamda_->setEnabled(method == 2);
}

void CAnalysisConfigDlg::ShowFields() {
    // For example, 0.15f becomes the double 0.150000006 and is shown as "0.15" with six
    // significant digits.
    const auto number = [](float value) {
        return QString::number(static_cast<double>(value), 'g', kFloatDigits);
    };
    vlfLower_->setText(number(config_.VLF1));
    vlfUpper_->setText(number(config_.VLF2));
    lfLower_->setText(number(config_.LF1));
    lfUpper_->setText(number(config_.LF2));
    hfLower_->setText(number(config_.HF1));
    hfUpper_->setText(number(config_.HF2));
    arOrder_->setText(QString::number(config_.AROrder));
    lamda_->setText(QString::number(config_.Lamda));
}

// Each name is looked up with FindSettingRule. The order decides which bad value is reported
// first.
std::array<std::pair<std::string_view, QLineEdit*>, 8> CAnalysisConfigDlg::Edits() const {
    return {{
        {"VLF1", vlfLower_},
        {"VLF2", vlfUpper_},
        {"LF1", lfLower_},
        {"LF2", lfUpper_},
        {"HF1", hfLower_},
        {"HF2", hfUpper_},
        {"AROrder", arOrder_},
        {"Lamda", lamda_},
    }};
}

bool CAnalysisConfigDlg::ReadFields() {
    for (const auto& [name, edit] : Edits()) {
        // The rule supplies the member pointer (band for a float edge, whole for an integer), the
        // range check and the prompt.
        const SettingRule& rule = *FindSettingRule(name);
        if (!edit->isEnabled()) {
            // Lambda while a polynomial is chosen: not read, and shown as it is kept.
            edit->setText(QString::number(config_.*rule.whole));
            continue;
        }
        // Surrounding spaces are dropped before the text is parsed.
        const QString text = edit->text().trimmed();
        bool isNumber = false;
        double value = 0.0;
        // A value that is a number is taken even when out of range: the band rules
        // then see it (an HF upper edge of 0.6 becomes 0.5).
        if (rule.IsBandEdge()) {
            const double read = text.toDouble(&isNumber);
            // The float is written into config_ before the range check, so a refused edge stays in
            // config_ until accept restores it. Text that is not a number leaves the member
            // unchanged.
            if (isNumber) value = config_.*rule.band = static_cast<float>(read);
        } else {
            // toInt rejects "16.5", so a fractional AR order counts as not a number.
            const int read = text.toInt(&isNumber);
            if (isNumber) value = config_.*rule.whole = read;
        }
        // Otherwise this is the first failure: its prompt is shown and the remaining edits are not
        // read.
        if (isNumber && rule.Accepts(value)) continue;
        boxes_.Show(kCaptionProgram, FromCore(rule.prompt), ReportIcon::Warning);
        FocusEdit(edit);
        return false;
    }
    return true;
}

void CAnalysisConfigDlg::FocusEdit(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CAnalysisConfigDlg::accept() {
    // A snapshot taken before ReadFields changes config_, so that a refused band edge can get its
    // earlier value back.
    const AnalysisConfig previous = config_;
    const bool inRange = ReadFields();
    // This runs even when ReadFields stopped early, so a band edge written out of range is handled
    // before the in-range result.
    if (const auto refused = RestoreRefusedBandEdge(config_, previous)) {
        // The refused edge shows its value again; nothing is saved and the dialog
        // stays open so that the user sees what was refused.
        ShowFields();
        // Focuses the edit whose name matches the refused field.
        for (const auto& [name, edit] : Edits())
            if (name == refused->field) FocusEdit(edit);
        return;
    }
    // ReadFields has already shown its prompt and focused the edit.
    if (!inRange) return;
    if (const auto problem = CheckAnalysisConfig(config_)) {
        // Only a stored method outside the three choices gets here.
        boxes_.Show(kCaptionProgram, FromCore(problem->message), ReportIcon::Warning);
        return;
    }
    // If the save fails, the dialog stays open with the values as read.
    if (!Save()) return;
    QDialog::accept();
}

bool CAnalysisConfigDlg::Save() {
    WindowReporter reporter(boxes_);
    CRecordDatabase db(reporter);
    // Saving is tried only if the database opened.
    return db.OpenOrCreateDefault() && db.SaveConfig(config_);
}

}  // namespace vireon
