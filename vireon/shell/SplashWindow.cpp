#include "vireon/shell/SplashWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

bool HidesSplash(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

}  // namespace

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      bitmap_(Picture(res::kBitmapSplash)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(bitmap_.isNull() ? QSize(400, 260) : bitmap_.size());
    // Precise timers: a coarse one may fire 5 % late, past the 2 s limit.
    limit_.setTimerType(Qt::PreciseTimer);
    limit_.setSingleShot(true);
    limit_.setInterval(kMaximumMs);
    connect(&limit_, &QTimer::timeout, this, &SplashWindow::HideSplash);
    finish_.setTimerType(Qt::PreciseTimer);
    finish_.setSingleShot(true);
    connect(&finish_, &QTimer::timeout, this, &SplashWindow::CheckFinish);
}

SplashWindow::~SplashWindow() {
    if (filtering_) qApp->removeEventFilter(this);
}

void SplashWindow::ShowSplash() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
    paintedOnce_ = false;
    show();
    shown_.start();
    limit_.start();
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void SplashWindow::FinishWhenShown(QWidget* frame) {
    frame_ = frame;
    CheckFinish();
}

void SplashWindow::CheckFinish() {
    if (!isVisible() || frame_.isNull()) return;
    const qint64 elapsed = shown_.isValid() ? shown_.elapsed() : kMinimumMs;
    if (frame_->isVisible() && elapsed >= kMinimumMs) {
        HideSplash();
        return;
    }
    finish_.start(static_cast<int>(std::max<qint64>(10, kMinimumMs - elapsed)));
}

void SplashWindow::HideSplash() {
    limit_.stop();
    finish_.stop();
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    hide();
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
    if (isVisible() && HidesSplash(event->type())) {
        HideSplash();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap_);
    painter.setPen(Qt::black);
    painter.drawText(QRect(200, 200, width() - 200, height() - 200), Qt::AlignLeft | Qt::AlignTop,
                     "Loading...");
}

}  // namespace vireon
