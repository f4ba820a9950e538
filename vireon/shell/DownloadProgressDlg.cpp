/*
 * Builds the progress window and keeps its fields up to date. The constructor lays the read-only
 * value labels out in a grid above a note and a per-cent bar. Begin is the only call that shows
 * the window: it fills the user name, then resets the counts through SetTotal and Update. After
 * that, SetTotal and Update only rewrite label text and the bar's value. The getters read back
 * what the widgets currently show.
 */
#include "vireon/shell/DownloadProgressDlg.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

// The label's object name is its control id written as decimal text, so each field can be found by
// name. No text interaction is allowed, so the field cannot be selected or edited.
QLabel* ValueField(int id, QWidget* parent) {
    auto* label = new QLabel(parent);  // owned by its parent window
    label->setObjectName(QString::number(id));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

}  // namespace

// The dialog is named by its resource id in the same way as its fields.
CDownloadProgressDlg::CDownloadProgressDlg(QWidget* parent) : UnclosableDialog(parent) {
    setObjectName(QString::number(res::kDialogDownloadProgress));
    setWindowTitle(QStringLiteral("Progress"));
    // The icon path is the resource path pattern with the download icon's id filled in.
    setWindowIcon(QIcon(QString::fromLatin1(res::kResourcePathPattern).arg(res::kIconDownload)));
    // The dialog is modeless, so the rest of the program keeps taking input while a download runs.
    setModal(false);

    userName_ = ValueField(res::kProgressUserName, this);
    total_ = ValueField(res::kProgressTotal, this);
    received_ = ValueField(res::kProgressReceived, this);
    bar_ = new PercentBar(res::kProgressBar, res::kProgressPercent, this);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->addWidget(new QLabel(QStringLiteral("User name               :"), this), 0, 0);
    fields->addWidget(userName_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Total  records         :"), this), 1, 0);
    fields->addWidget(total_, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Received record   :"), this), 2, 0);
    fields->addWidget(received_, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(QStringLiteral("Receiving data, please keep connecting"), this));
    layout->addWidget(bar_);
    // Room for a long e-mail address as the user name.
    userName_->setMinimumWidth(userName_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    // SetFixedSize makes the window take the layout's size hint. The user cannot resize it, and it
    // grows when a longer text needs more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CDownloadProgressDlg::~CDownloadProgressDlg() = default;

void CDownloadProgressDlg::Begin(const QString& userName, int totalRecords) {
    userName_->setText(userName);
    SetTotal(totalRecords);
    // Before any data arrives, the bar reads 1 and the received count reads 0.
    Update(1, 0);
    show();
}

void CDownloadProgressDlg::SetTotal(int totalRecords) { total_->setText(QString::number(totalRecords)); }

void CDownloadProgressDlg::Update(int percent, int recordsReceived) {
    bar_->SetPercent(percent);
    received_->setText(QString::number(recordsReceived));
}

QString CDownloadProgressDlg::UserName() const { return userName_->text(); }
QString CDownloadProgressDlg::TotalText() const { return total_->text(); }
QString CDownloadProgressDlg::ReceivedText() const { return received_->text(); }
QString CDownloadProgressDlg::PercentText() const { return bar_->PercentText(); }
int CDownloadProgressDlg::BarValue() const { return bar_->BarValue(); }

}  // namespace vireon
