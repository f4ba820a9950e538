#include "vireon/records/UserDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vireon/common/MessageCaptions.h"
#include "vireon/common/TextHelpers.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

constexpr int kButtonOne = 1;  // "Add" in create mode, "Exit" in modify mode
constexpr int kButtonCancel = 2;
constexpr int kButtonModify = 3;
constexpr int kButtonSave = 4;

QString WithoutLeadingBlanks(const QString& text) { return FromCore(TrimLeft(ToCore(text))); }

template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

UserFields FieldsOf(const UserRecord& user) {
    return {FromCore(user.name),   FromCore(user.id),     FromCore(user.dob), FromCore(user.sex),
            FromCore(user.weight), FromCore(user.height), FromCore(user.note)};
}

void ApplyFields(const UserFields& fields, UserRecord& user) {
    user.name = ToCore(fields.email);
    user.id = ToCore(fields.id);
    user.dob = ToCore(fields.dob);
    user.sex = ToCore(fields.sex);
    user.weight = ToCore(fields.weight);
    user.height = ToCore(fields.height);
    user.note = ToCore(fields.note);
}

UserDialog::UserDialog(Mode mode, MessageBoxes& boxes, const UserFields& fields, QWidget* parent)
    : QDialog(parent), mode_(mode), boxes_(boxes), fields_(fields) {
    setObjectName(QString::number(res::kDialogUser));
    setWindowTitle(QStringLiteral("Create new user"));
    BuildControls();
    if (mode_ == Mode::Create) {
        OpenCreateMode();
    } else {
        OpenModifyMode();
    }
}

void UserDialog::BuildControls() {
    email_ = Named(new QLineEdit(this), res::kEditEmail);
    id_ = Named(new QLineEdit(this), res::kEditId);
    dob_ = Named(new QLineEdit(this), res::kEditDob);
    weight_ = Named(new QLineEdit(this), res::kEditWeight);
    height_ = Named(new QLineEdit(this), res::kEditHeight);
    note_ = Named(new QPlainTextEdit(this), res::kEditNote);
    note_->setTabChangesFocus(true);
    note_->setFixedHeight(70);
    male_ = Named(new QRadioButton(QStringLiteral("Male"), this), res::kRadioMale);
    female_ = Named(new QRadioButton(QStringLiteral("Female"), this), res::kRadioFemale);

    auto* form = new QGridLayout;
    int row = 0;
    auto addRow = [&](const char* label, QWidget* input) {
        form->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        form->addWidget(input, row++, 1);
    };
    addRow("Email *", email_);
    addRow("ID *", id_);
    addRow("DOB", dob_);
    auto* sexRow = new QWidget(this);
    auto* sexLayout = new QHBoxLayout(sexRow);
    sexLayout->setContentsMargins(0, 0, 0, 0);
    sexLayout->addWidget(male_);
    sexLayout->addWidget(female_);
    sexLayout->addStretch();
    addRow("SEX", sexRow);
    addRow("WEIGHT", weight_);
    addRow("HEIGHT", height_);
    form->addWidget(new QLabel(QStringLiteral("NOTE"), this), row, 0, Qt::AlignTop);
    form->addWidget(note_, row++, 1);

    buttonOne_ = Named(new QPushButton(QStringLiteral("Add"), this), kButtonOne);
    buttonOne_->setDefault(true);
    cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), kButtonCancel);
    modify_ = Named(new QPushButton(QStringLiteral("Modify"), this), kButtonModify);
    save_ = Named(new QPushButton(QStringLiteral("Save"), this), kButtonSave);
    for (QPushButton* button : {cancel_, modify_, save_}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {modify_, save_, buttonOne_, cancel_}) buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(male_, &QRadioButton::clicked, this, [this] { fields_.sex = QStringLiteral("Male"); });
    connect(female_, &QRadioButton::clicked, this, [this] { fields_.sex = QStringLiteral("Female"); });
    connect(buttonOne_, &QPushButton::clicked, this, &UserDialog::OnButtonOne);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(modify_, &QPushButton::clicked, this, &UserDialog::OnModify);
    connect(save_, &QPushButton::clicked, this, &UserDialog::OnSave);
}

QWidget* UserDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void UserDialog::OpenCreateMode() {
    modify_->hide();
    save_->hide();
    fields_ = UserFields{};
    ShowFields();
}

void UserDialog::OpenModifyMode() {
    save_->setEnabled(false);
    saved_ = false;
    setWindowTitle(QStringLiteral("Modify User Information"));
    cancel_->hide();
    buttonOne_->setText(QStringLiteral("Exit"));
    builtIn_ = fields_.email == QLatin1String(kBuiltInUserEmail);
    ShowFields();
    SetInputsEnabled(false);
}

void UserDialog::reject() {
    if (mode_ == Mode::Modify) {
        accept();
        return;
    }
    QDialog::reject();
}

void UserDialog::OnButtonOne() {
    if (mode_ == Mode::Modify || Validate()) accept();
}

void UserDialog::OnModify() {
    SetInputsEnabled(true);
    modify_->setEnabled(false);
    save_->setEnabled(true);
}

void UserDialog::OnSave() {
    if (!Validate()) return;
    saved_ = true;
    SetInputsEnabled(false);
    modify_->setEnabled(true);
    save_->setEnabled(false);
}

// The built-in user keeps its identity: only its note can be changed.
void UserDialog::SetInputsEnabled(bool enabled) {
    const bool identity = enabled && !builtIn_;
    for (QWidget* input :
         std::initializer_list<QWidget*>{email_, id_, dob_, weight_, height_, male_, female_}) {
        input->setEnabled(identity);
    }
    note_->setEnabled(enabled);
}

UserFields UserDialog::ReadControls() const {
    UserFields read;
    read.email = email_->text();
    read.id = id_->text();
    read.dob = dob_->text();
    read.sex = male_->isChecked() ? QStringLiteral("Male") : QStringLiteral("Female");
    read.weight = weight_->text();
    read.height = height_->text();
    read.note = note_->toPlainText();
    return read;
}

void UserDialog::ShowFields() {
    email_->setText(fields_.email);
    id_->setText(fields_.id);
    dob_->setText(fields_.dob);
    weight_->setText(fields_.weight);
    height_->setText(fields_.height);
    note_->setPlainText(fields_.note);
    const bool male = fields_.sex == QLatin1String("Male");
    male_->setChecked(male);
    female_->setChecked(!male);
}

bool UserDialog::Validate() {
    const QString heldId = fields_.id;
    UserFields read = ReadControls();
    if (read.email.isEmpty()) {
        email_->setFocus();
        return false;
    }
    if (read.id.isEmpty()) {
        id_->setFocus();
        return false;
    }
    read.email = WithoutLeadingBlanks(read.email);
    read.id = WithoutLeadingBlanks(read.id);
    if ((mode_ == Mode::Create || read.id != heldId) && IdIsTaken(read.id)) {
        boxes_.Show(QString::fromLatin1(kCaptionAttention),
                    QStringLiteral("The ID:") + read.id +
                        QStringLiteral(" has been registered, please enter another ID."),
                    ReportIcon::Warning);
        if (mode_ == Mode::Modify) id_->setText(heldId);
        id_->setFocus();
        return false;
    }
    fields_ = read;
    ShowFields();
    return true;
}

// A database that cannot be opened or read has been reported; the ID then counts as free.
bool UserDialog::IdIsTaken(const QString& id) {
    WindowReporter reporter(boxes_);
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreateDefault()) return false;
    bool exists = false;
    if (!db.UserIdExists(ToCore(id), exists)) return false;
    return exists;
}

}  // namespace vireon
