#pragma once
// The splash window: bitmap 152 centred on the screen with "Loading..." written on
// it, shown while the main window is being built. Any key or mouse press hides it
// (and is swallowed); it hides by itself once the main window is up, but not
// before it has been seen for kMinimumMs, and never stays longer than kMaximumMs.
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vireon {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumMs = 800;
    static constexpr int kMaximumMs = 2000;

    SplashWindow();
    ~SplashWindow() override;

    // Shows the window centred on the primary screen and starts the time limit.
    void ShowSplash();
    // Hides the window once `frame` is visible and kMinimumMs have passed.
    void FinishWhenShown(QWidget* frame);

signals:
    // The window was painted for the first time since ShowSplash.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideSplash();
    void CheckFinish();

    QPixmap bitmap_;
    QTimer limit_;
    QTimer finish_;
    QElapsedTimer shown_;
    QPointer<QWidget> frame_;
    bool filtering_ = false;
    bool paintedOnce_ = false;
};

}  // namespace vireon
