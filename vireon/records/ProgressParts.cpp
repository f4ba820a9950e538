/*
 * Implements a dialog the user cannot dismiss and a 0–100 bar with a percent label. The dialog
 * ignores close events, Escape and reject, so whatever opened it must close it by another route.
 */
#include "vireon/records/ProgressParts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace vireon {

UnclosableDialog::UnclosableDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

// Ignores the window manager's close.
void UnclosableDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void UnclosableDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // taken, and nothing happens
        return;
    }
    QDialog::keyPressEvent(event);
}

// Empty, so anything that relies on reject cannot close the dialog; the owner must use accept,
// done or hide.
void UnclosableDialog::reject() {}

PercentBar::PercentBar(int barId, int percentId, QWidget* parent) : QWidget(parent) {
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QString::number(barId));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    percent_ = new QLabel(this);
    percent_->setObjectName(QString::number(percentId));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserves room for "100 %", so the label does not change width as the digits grow.
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
}

void PercentBar::SetPercent(int percent) {
    // Clamping means 140 shows "100 %" and -5 shows "0 %".
    const int shown = std::clamp(percent, 0, 100);
    bar_->setValue(shown);
    percent_->setText(QStringLiteral("%1 %").arg(shown));
}

QString PercentBar::PercentText() const { return percent_->text(); }
int PercentBar::BarValue() const { return bar_->value(); }

}  // namespace vireon
