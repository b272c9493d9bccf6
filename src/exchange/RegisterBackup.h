#pragma once

#include "BackgroundWorker.h"

#include <QDate>
#include <QString>

// The backup of a register: one zip archive holding a consistent copy of the database file and
// every file of its image folder, under the names they have beside each other ("2015.gvb",
// "2015/…"), so that unpacking the archive into a folder gives a register that opens there.
namespace RegisterBackup {
// The archive proposed for a database file on a day: "<name>_<yyyyMMdd>.zip" beside the file,
// the name being the file's name without its extension.
QString proposedArchivePath(const QString& dbPath, const QDate& day);

// Writes the archive. The database is copied through the library's online backup, so a save
// that runs meanwhile is either wholly in the copy or not at all; the archive is written
// under a temporary name, read back whole (every entry's checksum) and only then given its
// name. Progress in thousandths; cancellable. Cancelled or failed, no archive is left and an
// earlier one of that name is as it was. ctx may be nullptr.
WorkResult write(const QString& dbPath, const QString& archivePath, WorkerContext* ctx);
} // namespace RegisterBackup
