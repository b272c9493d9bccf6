#pragma once

#include "platform/BackgroundWorker.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The backup of a register: one zip archive holding a consistent copy of the database file and
// every file of its image folder, under the names they have beside each other ("2015.gvb",
// "2015/…"), so that unpacking the archive into a folder gives a register that opens there.
namespace RegisterBackup {
// The archive proposed for a database file on a day: "<name>_<yyyyMMdd>.zip" beside the file,
// the name being the file's name without its extension.
QString proposedArchivePath(const QString& dbPath, const QDate& day);

// What a finished backup left out: links and other things in the image folder that are no
// plain file or folder (a link may lead anywhere outside the register; its target is not
// the register's), by their names in the archive.
struct Report {
    QStringList skipped;
};

// Writes the archive of the register at dbPath, however that path was given (relative,
// through links): the names inside are those of the file and folder where they really are.
// The database is copied through the library's online backup, so a save that runs meanwhile
// is either wholly in the copy or not at all; the archive is written under a temporary name
// (a leftover of an earlier, interrupted backup to that name is removed first), each file's
// checksum taken as it is read; the written archive's list must then hold every file with
// that checksum and size, and only then, synced to disk, is the archive given its name.
// Progress in thousandths; cancellable. Cancelled or failed, no archive is left and an
// earlier one of that name is as it was. ctx and report may be nullptr. The pictures that
// deletes set aside (the image folder's 削除済み) are left out unless withDeleted is set.
WorkResult write(const QString& dbPath, const QString& archivePath, WorkerContext* ctx,
                 Report* report = nullptr, bool withDeleted = false);

// The files an interrupted backup to archivePath may have left: removed by the next backup to it.
QStringList leftoversOf(const QString& archivePath);
} // namespace RegisterBackup
