#include "vireon/records/Information.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "vireon/records/MessageBoxes.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

// A small sans-serif face: DejaVu Sans (or the system's sans-serif) at 11 pixels,
// 8 points on a 96 dpi screen, so the fixed text positions below fit on any screen.
QFont PaneFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// One line of the pane: caption at x 20, colon at x 70, value at x 90; y is the
// top of the text.
void DrawLine(QPainter& painter, int y, const QString& caption, const QString& value) {
    const int height = painter.fontMetrics().height();
    const int align = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter.drawText(QRect(20, y, 50, height), align, caption);
    painter.drawText(QRect(70, y, 20, height), align, QStringLiteral(":"));
    painter.drawText(QRect(90, y, std::max(0, painter.device()->width() - 90), height), align, value);
}

}  // namespace

CInformation::CInformation(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(res::kFormInformation));
    record_.serialno = -1;
    title_ = new QLabel(QStringLiteral("File Information"), this);
    title_->setObjectName(QString::number(res::kLabelFileInformation));
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setIndent(4);
    title_->setGeometry(0, 0, width(), kTitleHeight);
}

void CInformation::SetRecord(const RecordSummary& record) {
    record_ = record;
    if (record_.serialno == -1) {
        for (std::string* text :
             {&record_.date, &record_.time, &record_.hr, &record_.st, &record_.sdnn, &record_.type}) {
            text->clear();
        }
    }
    update();
}

void CInformation::resizeEvent(QResizeEvent* event) {
    title_->setGeometry(0, 0, event->size().width(), kTitleHeight);
    QWidget::resizeEvent(event);
}

void CInformation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(PaneFont());
    painter.setPen(Qt::black);
    DrawLine(painter, 27, QStringLiteral("Date"), FromCore(record_.date));
    DrawLine(painter, 45, QStringLiteral("Time"), FromCore(record_.time));
}

}  // namespace vireon
