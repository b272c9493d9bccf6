#pragma once

#include "BackgroundWorker.h"

#include <QString>
#include <QStringList>

// What restoring an archive into a folder would write, found before anything is written.
struct RestorePlan {
    QString archivePath;
    QString targetFolder;
    QString databaseName; // the database file's name, at the top of the archive
    QStringList existing; // names (relative to the target) of files the restore would replace
};

// Unpacks a backup of a register into a folder: the database file and its image folder.
namespace RegisterRestore {
// Why an archive entry may not be unpacked, empty when it may: a name that is empty,
// absolute, holds a drive letter, a backslash or a ".." step, or an entry that is a link or
// any other thing than a file or a folder. unixMode is the entry's file mode, 0 when unknown.
QString refusalOf(const QString& name, quint32 unixMode);

// Reads the archive's list of entries and checks every one of them and the folders on the way
// to it in the target; fails (writing nothing) when one of them could land outside the target,
// or the archive holds not exactly one database file at its top.
WorkResult inspect(const QString& archivePath, const QString& targetFolder, RestorePlan& plan);

// Unpacks into a temporary folder inside the target, checks the database file there
// (PRAGMA integrity_check) and only then moves everything into place. Files of plan.existing
// are replaced only with overwrite. Progress in thousandths; cancellable. Cancelled or failed
// before the move, the target is as it was. ctx may be nullptr.
WorkResult extract(const RestorePlan& plan, bool overwrite, WorkerContext* ctx);

// Where the database file lands.
QString restoredDatabasePath(const RestorePlan& plan);
} // namespace RegisterRestore
