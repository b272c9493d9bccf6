#pragma once

#include "windows/common/UserDialogs.h"

#include <QString>

#include <optional>

class QWidget;

// Where the file dialogs start. A dialog given a folder by its caller (the open register's)
// starts there; otherwise in the folder it was last confirmed in, remembered for each dialog
// across runs; otherwise in the user's documents folder, or the home folder where there is none.
// Never in the working folder, which is the program's own folder when started from the desktop:
// a user may not write to it and it is no place for their files.
namespace DialogFolders {

// The names under which the dialogs remember their folders.
inline const QString Register = QStringLiteral("register");
inline const QString Csv = QStringLiteral("csv");
inline const QString Backup = QStringLiteral("backup");
inline const QString RestoreTarget = QStringLiteral("restoreTarget");
inline const QString Picture = QStringLiteral("picture");
inline const QString Chart = QStringLiteral("chart");

// The filter of the register dialogs.
inline QString registerFilter() {
    return QStringLiteral("Gaveloデータベース (*.gvb)");
}

// The folder the dialog starts in, by the rule above.
QString startFolder(const QString& dialog, const QString& given = {});

// The user's documents folder when it is there, else the home folder.
QString documentsOrHome();

// Shows the dialog (through the dialog seam) starting where startFolder says, and remembers
// the folder of what the user confirmed (the folder itself for a folder dialog).
std::optional<QString> choose(QWidget* parent, FileDialogRequest request, const QString& dialog,
                              const QString& given = {});

} // namespace DialogFolders
