/*
 * Sets up Qt file dialogs for the database export and import, and reads back the chosen path. The
 * caller creates the dialog, calls the matching set-up function, runs the dialog, and then calls
 * ChosenFile. Both dialogs use one shared filter list and open in the home directory.
 */
#include "vireon/records/DatabaseFileDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace vireon {

namespace {

// Built once on the first call and shared by both dialogs, so the two filter lists cannot drift
// apart.
const QStringList& DatabaseFilters() {
    static const QStringList filters = {QStringLiteral("Vireon database files (*.db)"),
                                        QStringLiteral("All files (*)")};
    return filters;
}

}  // namespace

void SetUpExportDialog(QFileDialog& dialog, const QString& proposedName) {
    dialog.setWindowTitle(QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(DatabaseFilters());
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.setDirectory(QDir::homePath());
    // The proposed name is pre-selected inside the home directory that was set just above.
    dialog.selectFile(proposedName);
}

void SetUpImportDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(DatabaseFilters());
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.setDirectory(QDir::homePath());
}

QString ChosenFile(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    // A cancelled dialog or an empty selection yields an empty string.
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace vireon
