#pragma once
// What the shell tests share: a main window over message boxes the test answers, in
// a private data directory.
#include <functional>
#include <memory>

#include <QAction>
#include <QTimer>
#include <QWidget>

#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "tests/support/TempFolder.h"
#include "vireon/records/FileList.h"
#include "vireon/shell/DropDownToolBar.h"
#include "vireon/shell/ExSplitterWnd.h"
#include "vireon/shell/MainFrame.h"
#include "vireon/views/Analysis.h"

namespace vireon::test {

struct FrameFixture {
    TempDataHome home{"vireon-shell"};
    AnsweringMessageBoxes boxes;
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>(boxes);
};

// The number of distinct colours in a picture of the widget.
int DistinctColours(QWidget& widget);

// While it lives, runs `check` on every modal dialog that opens (it polls from the
// dialog's own event loop) and then closes that dialog.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> check);
    int Seen() const { return seen_; }

private:
    std::function<void(QWidget*)> check_;
    QTimer timer_;
    int seen_ = 0;
};

}  // namespace vireon::test
