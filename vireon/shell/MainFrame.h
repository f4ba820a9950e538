#pragma once
// CMainFrame: the main window. A toolbar, a menu bar and a status bar around fixed
// panes: the record list, the information pane and the connection pane in a
// 200-pixel column on the left, the analysis view on the right. The frame builds
// its menus and toolbar from the command table (CommandTable.h), forwards the
// record commands to the record list and carries out its own.
#include <map>
#include <string>

#include <QMainWindow>

#include "vireon/records/MessageBoxes.h"

class QAction;
class QMenu;

namespace vireon {

class CAnalysis;
class CConnection;
class CDropDownToolBar;
class CExSplitterWnd;
class CFileList;
class CInformation;
struct CommandEntry;

inline constexpr const char* kFrameTitle = "Vireon - Heart Rate Variability Analysis Software (Demo Version)";
inline constexpr int kLeftColumnWidth = 200;

struct FrameOptions {
    std::string device;  // a serial device to use instead of finding the adapter
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(MessageBoxes& boxes, FrameOptions options = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Lets the panes load their data and start the download run; once, after building.
    void InitialUpdate();
    // Places the window on `screen` by FramePlacement; true when it is to be shown maximised.
    bool Place(const QRect& screen);
    // Brings the window to the front (another copy of the program asked for it).
    void RaiseWindow();

    // Carries out a command as the command table says; false for an unknown or
    // disabled command.
    bool RunCommand(int id);
    // The action of a command id (its data is the id); nullptr when it has none.
    QAction* Action(int id) const;
    // The menus the drop-down buttons open.
    QMenu* DatabaseMenu() const { return databaseMenu_; }
    QMenu* ExportMenu() const { return exportMenu_; }

    CFileList* FileList() const { return fileList_; }
    CInformation* Information() const { return information_; }
    CConnection* Connection() const { return connection_; }
    CAnalysis* Analysis() const { return analysis_; }
    CDropDownToolBar* ToolBar() const { return toolBar_; }
    CExSplitterWnd* OuterSplitter() const { return outer_; }
    CExSplitterWnd* InnerSplitter() const { return inner_; }

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePanes(const FrameOptions& options);
    void OnAppAbout();
    void OnSettings();  // the analysis settings dialog

    MessageBoxes& boxes_;
    std::map<int, QAction*> actions_;
    QMenu* databaseMenu_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    CDropDownToolBar* toolBar_ = nullptr;
    CExSplitterWnd* outer_ = nullptr;
    CExSplitterWnd* inner_ = nullptr;
    CFileList* fileList_ = nullptr;
    CInformation* information_ = nullptr;
    CConnection* connection_ = nullptr;
    CAnalysis* analysis_ = nullptr;
};

}  // namespace vireon
