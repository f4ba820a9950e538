/*
 * Builds the main window from the command table and wires its panes together. The constructor
 * calls CreateActions, CreateMenus, CreateToolBar and then CreatePanes. That order is needed
 * because the menus and the toolbar look actions up by id, and the toolbar's drop-down buttons
 * need the two drop-down menus. Every action calls RunCommand, which dispatches on the table
 * entry's target. CreatePanes ties the panes together with callbacks and the recordsStored
 * connection, and InitialUpdate then starts them.
 */
#include "vireon/shell/MainFrame.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "vireon/common/SystemSettings.h"
#include "vireon/records/FileList.h"
#include "vireon/records/Information.h"
#include "vireon/records/Pictures.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/AboutDlg.h"
#include "vireon/shell/CommandTable.h"
#include "vireon/shell/Connection.h"
#include "vireon/shell/DropDownToolBar.h"
#include "vireon/shell/ExSplitterWnd.h"
#include "vireon/shell/FramePlacement.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/AnalysisConfigDlg.h"
#include "vireon/views/ReportOutput.h"

namespace vireon {

namespace {

// Initial heights of the three panes of the left column.
constexpr int kFileListHeight = 440;
constexpr int kInformationHeight = 140;
constexpr int kConnectionHeight = 130;
constexpr int kToolbarImageWidth = 17;

}  // namespace

CMainFrame::CMainFrame(MessageBoxes& boxes, FrameOptions options, QWidget* parent)
    : QMainWindow(parent), boxes_(boxes) {
    // A sizing frame with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kFrameTitle);
    setWindowIcon(QIcon(Picture(res::kIconProgram)));
    resize(kFrameWidth, kFrameHeight);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    // Prompts of the menus and buttons show here; the bar has no indicator panes.
    statusBar()->setSizeGripEnabled(true);
    CreatePanes(options);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateActions() {
    for (const CommandEntry& entry : Commands()) {
        // RunCommand can still carry this command out, because it looks ids up in the command
        // table, not in actions_.
        if (entry.id == res::kCmdCollect) continue;  // no menu item, button or key sends it
        auto* action = new QAction(entry.text, this);
        action->setData(entry.id);
        action->setToolTip(entry.toolTip);
        action->setStatusTip(entry.toolTip);
        // An empty shortcut text leaves the action without a key.
        if (entry.shortcut[0] != '\0') action->setShortcut(QKeySequence(entry.shortcut));
        // For commands with a Disabled target, the action is greyed, and RunCommand returns false
        // for them as well.
        action->setEnabled(entry.target != CommandTarget::Disabled);
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        // If the table has the same id twice, the later action replaces the earlier one in the
        // map, though the earlier action stays a child of the frame.
        actions_[id] = action;
    }
}

void CMainFrame::CreateMenus() {
    auto fill = [this](QMenu* menu, const MenuLayout& layout) {
        for (int id : layout.ids) {
            // In the layouts, id 0 marks a separator.
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(Action(id));
        }
    };
    for (const MenuLayout& layout : MenuBarLayout()) fill(menuBar()->addMenu(layout.title), layout);
    // The drop-down menus are not on the menu bar. They belong to the frame and must exist before
    // CreateToolBar attaches them to buttons.
    databaseMenu_ = new QMenu(DatabaseDropDownMenu().title, this);
    databaseMenu_->setObjectName(QString("menu%1").arg(res::kMenuDatabase));
    fill(databaseMenu_, DatabaseDropDownMenu());
    exportMenu_ = new QMenu(ExportDropDownMenu().title, this);
    exportMenu_->setObjectName(QString("menu%1").arg(res::kMenuExport));
    fill(exportMenu_, ExportDropDownMenu());
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new CDropDownToolBar(this);
    toolBar_->setObjectName(QString("toolbar%1").arg(res::kToolbarMain));
    for (int id : ToolbarLayout()) {
        if (id == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(Action(id));
    }
    // All three bitmaps are the same, so SetImageLists adds only the normal images, and disabled
    // buttons are greyed the usual way.
    toolBar_->SetImageLists(kToolbarImageWidth, res::kBitmapToolbar, res::kBitmapToolbar,
                            res::kBitmapToolbar);
    // These commands have the DropDown target, and RunCommand returns true for them without doing
    // anything. The menus' own actions carry the real commands.
    toolBar_->AddDropDownButton(this, res::kCmdDatabaseDropDown, databaseMenu_);
    toolBar_->AddDropDownButton(this, res::kCmdExportDropDown, exportMenu_);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreatePanes(const FrameOptions& options) {
    outer_ = new CExSplitterWnd(Qt::Horizontal, this);
    inner_ = new CExSplitterWnd(Qt::Vertical, outer_);
    // The left column keeps its width, and outer stretch factors of 0 and 1 give any extra width
    // to the analysis view.
    inner_->setFixedWidth(kLeftColumnWidth);

    fileList_ = new CFileList(boxes_, inner_);
    information_ = new CInformation(inner_);
    DownloadRunOptions runOptions;
    // Only the device is set; the other run options keep their defaults, which includes the
    // default database.
    runOptions.fixedDevice = options.device;
    connection_ = new CConnection(boxes_, std::move(runOptions), inner_);
    inner_->addWidget(fileList_);
    inner_->addWidget(information_);
    inner_->addWidget(connection_);
    // The initial heights add up to 710 pixels.
    inner_->setSizes({kFileListHeight, kInformationHeight, kConnectionHeight});
    // A taller window gives the record list the room.
    inner_->setStretchFactor(0, 1);
    inner_->setStretchFactor(1, 0);
    inner_->setStretchFactor(2, 0);

    analysis_ = new CAnalysis(boxes_, outer_);
    outer_->addWidget(inner_);
    outer_->addWidget(analysis_);
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 1);
    setCentralWidget(outer_);

    // The record list reaches the other panes only through these callbacks, each of which captures
    // the frame.
    CFileList::Links links;
    links.information = information_;
    links.showRecord = [this](const RecordSummary& record) { analysis_->ShowRecord(record); };
    links.saveShownRecord = [this] { analysis_->SaveCurrentRecord(); };
    links.userChanged = [this](const DownloadUser& user) { connection_->SetUser(user); };
    fileList_->SetLinks(std::move(links));
    fileList_->SetReportOutputs(ReportPrinterOutputs());
    // Each batch the connection pane stores is added to the record list through AddNewRecords.
    connect(connection_, &CConnection::recordsStored, fileList_, &CFileList::AddNewRecords);
}

void CMainFrame::InitialUpdate() {
    fileList_->OnInitialUpdate();
    // The record list loads first, and only then does the connection pane start the download run.
    connection_->OnInitialUpdate();
}

bool CMainFrame::Place(const QRect& screen) {
    const FramePlacementResult placement = FramePlacement(screen.size());
    resize(placement.rect.size());
    // The placement is relative to the screen, so the screen's top-left corner is added. For
    // example, a 1920 x 1080 screen at (1920, 0) puts the window at (2368, 156).
    move(screen.topLeft() + placement.rect.topLeft());
    // Place does not maximise the window itself; the caller acts on the returned value.
    return placement.maximised;
}

void CMainFrame::RaiseWindow() {
    // Only the minimised flag is cleared, so other state bits such as maximised are kept.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::RunCommand(int id) {
    const CommandEntry* entry = FindCommand(id);
    if (entry == nullptr) return false;
    switch (entry->target) {
        case CommandTarget::RecordList:
            // This returns true even when the record list does not handle the forwarded id.
            if (CFileList::Handles(entry->forwardId)) fileList_->HandleCommand(entry->forwardId);
            return true;
        case CommandTarget::Frame:
            // Every command with the Frame target opens the settings dialog.
            OnSettings();
            return true;
        case CommandTarget::Application:
            OnAppAbout();
            return true;
        case CommandTarget::DropDown:
            return true;
        case CommandTarget::Exit:
            close();
            return true;
        case CommandTarget::Disabled:
            return false;
    }
    // Reached for a target value outside the listed cases.
    return false;
}

void CMainFrame::OnSettings() {
    CAnalysisConfigDlg dialog(boxes_, this);
    // The dialog is modal and lives on the stack, so it is destroyed when exec returns.
    dialog.exec();
}

void CMainFrame::OnAppAbout() {
    // System settings are loaded again each time the About box opens.
    CAboutDlg about(AboutAddresses::From(SystemSettings::Load()), this);
    about.exec();
}

}  // namespace vireon
