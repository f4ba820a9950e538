#include "vireon/shell/AboutDlg.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrlQuery>

#include "vireon/common/SystemSettings.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

constexpr int kMargin = 14;
constexpr int kTextLeft = 64;
constexpr int kWidth = 400;
constexpr int kHeight = 124;
constexpr int kLinkGap = 5;
constexpr int kLinkEnd = 150;
constexpr int kLinkAbove = 2;

}  // namespace

AboutAddresses AboutAddresses::From(const SystemSettings& settings) {
    return {settings.GetString("about.contact", kDefaultContact),
            settings.GetString("about.website", kDefaultWebsite)};
}

QUrl ContactUrl(const std::string& contact) {
    QUrl url;
    url.setScheme("mailto");
    url.setPath(FromCore(contact));
    QUrlQuery query;
    query.addQueryItem("subject", kMailSubject);
    url.setQuery(query);
    return url;
}

QUrl WebsiteUrl(const std::string& website) { return QUrl::fromUserInput(FromCore(website)); }

CAboutDlg::CAboutDlg(AboutAddresses addresses, QWidget* parent)
    : QDialog(parent),
      addresses_(std::move(addresses)),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QString("dialog%1").arg(res::kDialogAbout));
    setWindowTitle("About Vireon Software");
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(Picture(res::kIconProgram).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setGeometry(kMargin + 4, kMargin + 2, 32, 32);

    auto* version = new QLabel(kVersionText, this);
    version->setGeometry(kTextLeft, kMargin, 230, 20);
    auto* line = new QLabel("Heart Rate Variability Analysis Software", this);
    line->setGeometry(kTextLeft, kMargin + 20, kWidth - kTextLeft - kMargin, 20);

    contactLabel_ = new QLabel("Contact :", this);
    contactLabel_->setObjectName(QString("label%1").arg(res::kLabelContact));
    websiteLabel_ = new QLabel("Website :", this);
    websiteLabel_->setObjectName(QString("label%1").arg(res::kLabelWebsite));
    const int labelWidth = std::max(contactLabel_->sizeHint().width(), websiteLabel_->sizeHint().width());
    contactLabel_->setGeometry(kTextLeft, kMargin + 46, labelWidth, 20);
    websiteLabel_->setGeometry(kTextLeft, kMargin + 70, labelWidth, 20);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    ok->setGeometry(kWidth - kMargin - 80, kMargin + 68, 80, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QRect CAboutDlg::LinkArea(const QLabel* label) {
    const QRect r = label->geometry();
    return QRect(QPoint(r.right() + kLinkGap, r.top() - kLinkAbove),
                 QPoint(r.right() + kLinkEnd, r.bottom()));
}

QRect CAboutDlg::ContactArea() const { return LinkArea(contactLabel_); }
QRect CAboutDlg::WebsiteArea() const { return LinkArea(websiteLabel_); }

void CAboutDlg::DrawLink(QPainter& painter, const QRect& area, const QString& text) {
    QFont font = painter.font();
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    // The text sits on the label's line: the area reaches 2 px above the label.
    painter.drawText(area.adjusted(0, kLinkAbove, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    DrawLink(painter, ContactArea(), FromCore(addresses_.contact));
    DrawLink(painter, WebsiteArea(), FromCore(addresses_.website));
}

void CAboutDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool overLink = ContactArea().contains(at) || WebsiteArea().contains(at);
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QDialog::mouseMoveEvent(event);
}

void CAboutDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (ContactArea().contains(at)) {
            opener_(ContactUrl(addresses_.contact));
            return;
        }
        if (WebsiteArea().contains(at)) {
            opener_(WebsiteUrl(addresses_.website));
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

}  // namespace vireon
