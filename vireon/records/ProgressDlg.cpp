#include "vireon/records/ProgressDlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "vireon/resources/ResourceIds.h"

namespace vireon {

CProgressDlg::CProgressDlg(QWidget* parent)
    // A title bar without a close button; the window manager's close is ignored too.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QString::number(res::kDialogProgress));
    setWindowTitle(QStringLiteral("Progress"));
    message_ = new QLabel(this);
    message_->setObjectName(QString::number(res::kProgressMessage));
    message_->setTextFormat(Qt::PlainText);
    percent_ = new QLabel(this);
    percent_->setObjectName(QString::number(res::kProgressPercentText));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QString::number(res::kProgressBar));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);

    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar_, 1);
    barRow->addWidget(percent_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(message_);
    layout->addLayout(barRow);
    bar_->setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetPercent(0);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetMessage(const QString& message) { message_->setText(message); }

void CProgressDlg::SetPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    bar_->setValue(percent);
    percent_->setText(QStringLiteral("%1 %").arg(percent));
}

QString CProgressDlg::Message() const { return message_->text(); }
QString CProgressDlg::PercentText() const { return percent_->text(); }
int CProgressDlg::BarValue() const { return bar_->value(); }

void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CProgressDlg::reject() {}

}  // namespace vireon
