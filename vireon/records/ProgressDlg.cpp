/*
 * Builds the progress window as a message label above a PercentBar, with fixed size and the bar
 * starting at "0 %". Text and percent are set by the operation that owns the window.
 */
#include "vireon/records/ProgressDlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vireon/resources/ResourceIds.h"

namespace vireon {

CProgressDlg::CProgressDlg(QWidget* parent) : UnclosableDialog(parent) {
    setObjectName(QString::number(res::kDialogProgress));
    setWindowTitle(QStringLiteral("Progress"));
    message_ = new QLabel(this);
    message_->setObjectName(QString::number(res::kProgressMessage));
    // Plain text, so characters in file names are never read as rich-text markup.
    message_->setTextFormat(Qt::PlainText);
    bar_ = new PercentBar(res::kProgressBar, res::kProgressPercentText, this);
    bar_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(message_);
    layout->addWidget(bar_);
    // SetFixedSize makes the window fit its contents and prevents the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetPercent(0);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetMessage(const QString& message) { message_->setText(message); }

QString CProgressDlg::Message() const { return message_->text(); }

}  // namespace vireon
