#pragma once
// The file pickers of the database commands: the save dialog of the whole-database
// export and the open dialog of the import. Both are plain QFileDialogs that the
// caller runs (tests answer them through the dialog runner).
#include <QString>

class QFileDialog;

namespace vireon {

// "Save As" for database files, proposing `proposedName` (".db" added when the
// user gives no extension); an existing file is replaced without a question.
void SetUpExportDialog(QFileDialog& dialog, const QString& proposedName);
// "Open" for an existing database file.
void SetUpImportDialog(QFileDialog& dialog);
// The file chosen in the dialog, or empty.
QString ChosenFile(const QFileDialog& dialog);

}  // namespace vireon
