#pragma once
// CAnalysisConfigDlg: the modal "Anlaysis Configuration Setting" dialog. It edits the
// settings row of the default database (the bands, the detrending method with its
// lambda, the AR order) that recordings processed afterwards use. Controls carry
// their resource numbers as object names ("1047" the VLF lower edit, "1" OK, ...).
#include <array>
#include <string_view>
#include <utility>

#include <QDialog>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/records/MessageBoxes.h"

class QLineEdit;
class QRadioButton;

namespace vireon {

class CAnalysisConfigDlg final : public QDialog {
    Q_OBJECT
public:
    // Loads the stored settings; a database without the row keeps the start values
    // (bands 0, method 0, lambda 200, AR order 16).
    explicit CAnalysisConfigDlg(MessageBoxes& boxes, QWidget* parent = nullptr);

    // The values as loaded, then as last read from the controls by OK.
    const AnalysisConfig& Config() const { return config_; }
    // A control by its resource number (nullptr when there is none).
    QWidget* Control(int id) const;

    // OK: checks the values and saves them; the dialog closes only when they were saved.
    void accept() override;

private:
    void BuildControls();
    void LoadSettings();
    void SetMethod(int method);
    // Writes the values into the controls.
    void ShowFields();
    // The edits by the name of their value, in the order OK reads them.
    std::array<std::pair<std::string_view, QLineEdit*>, 8> Edits() const;
    // Reads the edits in order into config_ with their range checks; at the first
    // value out of range (or not a number) shows its prompt, focuses its edit and
    // stops, leaving the later values as they were. A disabled edit (lambda for a
    // polynomial) is not read. True when all that were read are in range.
    bool ReadFields();
    void FocusEdit(QLineEdit* edit);
    bool Save();

    MessageBoxes& boxes_;
    AnalysisConfig config_;

    QLineEdit* vlfLower_ = nullptr;
    QLineEdit* vlfUpper_ = nullptr;
    QLineEdit* lfLower_ = nullptr;
    QLineEdit* lfUpper_ = nullptr;
    QLineEdit* hfLower_ = nullptr;
    QLineEdit* hfUpper_ = nullptr;
    QLineEdit* arOrder_ = nullptr;
    QLineEdit* lamda_ = nullptr;
    QRadioButton* firstOrder_ = nullptr;
    QRadioButton* secondOrder_ = nullptr;
    QRadioButton* smoothPriors_ = nullptr;
};

}  // namespace vireon
