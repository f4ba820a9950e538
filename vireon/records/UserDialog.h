#pragma once
// The user dialog: creates a user ("Create new user") or shows one and lets it be
// changed ("Modify User Information"). Controls carry their resource numbers as
// object names ("1027" the Email edit, "1" the Add/Exit button, ...).
#include <QDialog>
#include <QString>

#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/StorageTypes.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vireon {

// The seven texts of the dialog.
struct UserFields {
    QString email;  // the user's name in the database
    QString id;
    QString dob;
    QString sex = QStringLiteral("Male");
    QString weight;
    QString height;
    QString note;
};

UserFields FieldsOf(const UserRecord& user);
// Copies the seven texts into the user (name = Email).
void ApplyFields(const UserFields& fields, UserRecord& user);

// The Email of the built-in user, whose identity cannot be changed.
inline constexpr const char* kBuiltInUserEmail = "TRAQ";

class UserDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Create, Modify };

    // Create mode starts empty (sex "Male"); modify mode shows `fields` read-only
    // until "Modify" is pressed.
    UserDialog(Mode mode, MessageBoxes& boxes, const UserFields& fields = {}, QWidget* parent = nullptr);

    Mode DialogMode() const { return mode_; }
    // The texts: as opened, then as last validated (trimmed).
    const UserFields& Fields() const { return fields_; }
    // Modify mode: "Save" passed at least once.
    bool Saved() const { return saved_; }
    // A control by its resource number (nullptr when there is none).
    QWidget* Control(int id) const;

    // Modify mode: closing the window counts as "Exit", so saved changes are kept.
    void reject() override;

private:
    void BuildControls();
    void OpenCreateMode();
    void OpenModifyMode();
    void OnButtonOne();  // "Add" or "Exit"
    void OnModify();
    void OnSave();
    // Reads, checks and trims the texts; true when they may be stored.
    bool Validate();
    UserFields ReadControls() const;
    void ShowFields();
    void SetInputsEnabled(bool enabled);
    bool IdIsTaken(const QString& id);

    Mode mode_;
    MessageBoxes& boxes_;
    UserFields fields_;
    bool saved_ = false;
    bool builtIn_ = false;

    QLineEdit* email_ = nullptr;
    QLineEdit* id_ = nullptr;
    QLineEdit* dob_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QLineEdit* height_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QRadioButton* male_ = nullptr;
    QRadioButton* female_ = nullptr;
    QPushButton* buttonOne_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace vireon
