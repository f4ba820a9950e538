#pragma once
// CCVRNApp: the start of the program vireon. It reads the command line, lets only
// one copy run per user, shows the splash window while it builds the main window,
// places the window, and keeps the profile settings (the recent-file list and the
// window's toolbar layout) under "Local AppWizard-Generated Applications".
#include <memory>
#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>

#include "vireon/records/MessageBoxes.h"
#include "vireon/shell/StartOptions.h"

namespace vireon {

class CMainFrame;
class RecentFileList;
class SingleInstance;
class SplashWindow;

inline constexpr const char* kProfileOrganisation = "Local AppWizard-Generated Applications";
inline constexpr const char* kProfileApplication = "vireon";

class CCVRNApp {
public:
    CCVRNApp(int& argc, char** argv);
    ~CCVRNApp();
    // Runs the program; the exit code.
    int Run();

private:
    // Builds, places and shows the main window (once).
    void CreateFrame();

    QElapsedTimer started_;
    QApplication app_;
    StartOptions options_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<SplashWindow> splash_;
    std::optional<QSettings> profile_;
    std::unique_ptr<RecentFileList> recentFiles_;
    QtMessageBoxes boxes_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace vireon
