#pragma once
// How the record list's exports ask for a file or a folder and open what they
// wrote. The program uses the desktop's dialogs and applications; tests replace
// them. The folder chosen last is remembered for the rest of the run.
#include <functional>

#include <QString>
#include <QUrl>

class QWidget;

namespace vireon {

struct ExportPickers {
    // A save dialog: parent, title, proposed file, name filter; empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> saveFile;
    // A folder picker: parent, title, start folder; empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> folder;
    // Opens a file with the desktop's program for it; false when none opened it.
    std::function<bool(const QUrl&)> openUrl;

    // QFileDialog and QDesktopServices.
    static ExportPickers Desktop();
};

// The folder chosen last by an export in this run (the home folder before).
QString LastExportFolder();
void RememberExportFolder(const QString& folder);

}  // namespace vireon
