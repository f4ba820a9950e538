#pragma once
// A database export, import or collection run behind the progress window: the work
// runs on its own thread with the core's reports kept aside, its per cent and
// message lines go to the window, and once the window has closed the reports are
// shown in order and `done` runs on the UI thread.
#include <functional>

#include <QString>

#include "vireon/common/Reporter.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/TransferProgress.h"

class QWidget;

namespace vireon {

// The work: reports through the reporter, tells its progress, returns success.
using TransferWork = std::function<bool(Reporter& reporter, const TransferProgress& progress)>;

// `parent` owns the task until it ends; `boxes` shows the reports and must outlive it.
void StartTransfer(QWidget* parent, MessageBoxes& boxes, const QString& caption, const QString& message,
                   TransferWork work, std::function<void(bool ok)> done);

}  // namespace vireon
