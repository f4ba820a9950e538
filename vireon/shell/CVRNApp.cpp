#include "vireon/shell/CVRNApp.h"

#include <cstdio>

#include <QIcon>
#include <QScreen>
#include <QTimer>

#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/MainFrame.h"
#include "vireon/shell/RecentFileList.h"
#include "vireon/shell/SingleInstance.h"
#include "vireon/shell/SplashWindow.h"

namespace vireon {

namespace {

constexpr const char* kWindowStateKey = "MainFrame/State";
// The main window is built once the splash has been painted, or after this long
// when the splash is never painted.
constexpr int kSplashPaintWaitMs = 300;

void PrintLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fputs(bytes.constData(), stream);
    if (!bytes.endsWith('\n')) std::fputc('\n', stream);
    std::fflush(stream);
}

QElapsedTimer StartedNow() {
    QElapsedTimer timer;
    timer.start();
    return timer;
}

}  // namespace

CCVRNApp::CCVRNApp(int& argc, char** argv) : started_(StartedNow()), app_(argc, argv) {
    QApplication::setOrganizationName(kProfileOrganisation);
    QApplication::setApplicationName(kProfileApplication);
    QApplication::setWindowIcon(QIcon(Picture(res::kIconProgram)));
}

CCVRNApp::~CCVRNApp() = default;

int CCVRNApp::Run() {
    const StartCommand command = ParseStartOptions(QApplication::arguments());
    if (command.action == StartAction::ExitOk) {
        PrintLine(stdout, command.text);
        return 0;
    }
    if (command.action == StartAction::ExitError) {
        PrintLine(stderr, command.text);
        return 1;
    }
    options_ = command.options;

    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultSocketPath());
    if (instance_->Claim() == SingleInstance::Role::Second) return 0;

    profile_.emplace();
    recentFiles_ = std::make_unique<RecentFileList>(*profile_);

    if (options_.splash) {
        splash_ = std::make_unique<SplashWindow>();
        QObject::connect(
            splash_.get(), &SplashWindow::painted, splash_.get(), [this] { CreateFrame(); },
            Qt::QueuedConnection);
        QTimer::singleShot(kSplashPaintWaitMs, splash_.get(), [this] { CreateFrame(); });
        splash_->ShowSplash();
    } else {
        CreateFrame();
    }
    const int code = QApplication::exec();
    if (frame_) profile_->setValue(kWindowStateKey, frame_->saveState());
    return code;
}

void CCVRNApp::CreateFrame() {
    if (frame_) return;
    frame_ = std::make_unique<CMainFrame>(boxes_, FrameOptions{options_.device.toStdString()});
    CMainFrame& frame = *frame_;
    boxes_.SetParent(&frame);
    frame.restoreState(profile_->value(kWindowStateKey).toByteArray());

    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool maximised = screen != nullptr && frame.Place(screen->geometry());
    frame.InitialUpdate();
    if (maximised)
        frame.showMaximized();
    else
        frame.show();
    if (splash_) splash_->FinishWhenShown(&frame);

    QObject::connect(instance_.get(), &SingleInstance::raiseRequested, &frame, [this] {
        frame_->RaiseWindow();
        if (options_.printEvents) PrintLine(stdout, "raise");
    });
    QTimer::singleShot(0, &frame, [this] {
        if (options_.printEvents) PrintLine(stdout, QString("shown %1").arg(started_.elapsed()));
        if (options_.quitWhenShown) QApplication::quit();
    });
}

}  // namespace vireon
