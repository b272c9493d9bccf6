#pragma once

#include "exchange/RestoreStaging.h"
#include "platform/BackgroundWorker.h"

#include <QString>
#include <QStringList>

// What restoring an archive into a folder would write, found before anything is written.
struct RestorePlan {
    QString archivePath;
    QString targetFolder;
    QString databaseName; // the database file's name, at the top of the archive
    // Names (relative to the target) of files the restore would replace, the database's own
    // journal files among them: a journal beside a new database would be played into it.
    QStringList existing;
    quint64 unpackedBytes = 0; // what the archive's entries unpack to, by its list
};

// Unpacks a backup of a register into a folder: the database file and its image folder.
namespace RegisterRestore {
// More entries than this are more than a register holds (three pictures to each of a third of
// a million records): such an archive is refused before it is read.
constexpr qint64 kMaxEntries = 1000000;

// True when a name holds a control character (a tab, a line feed, ...): no file of a register
// is given such a name, and none is unpacked under one.
bool hasControlCharacter(QStringView name);
// A name as the user is shown it: a control character in it is spelt out ("\t", "\x1b").
QString shownName(const QString& name);

// Why an archive entry may not be unpacked, empty when it may: a name that is empty,
// absolute, holds a drive letter, a backslash, a control character or a ".." step, or an entry that is a link
// or any other thing than a file or a folder. unixMode is the entry's file mode, 0 when unknown.
QString refusalOf(const QString& name, quint32 unixMode);

// Reads the archive's list of entries and checks every one of them and the folders on the way
// to it in the target; fails (writing nothing) when one of them could land outside the target,
// the archive holds not exactly one database file at its top, or holds a journal of it, more
// than kMaxEntries entries, or more than the target's disk has room for. A restore into the
// target that a crash interrupted is finished or undone first (refused when one cannot be). Progress in
// thousandths; cancellable. ctx may be nullptr.
WorkResult inspect(const QString& archivePath, const QString& targetFolder, RestorePlan& plan,
                   WorkerContext* ctx = nullptr);

// Unpacks into a staging folder inside the target (the database first, refused unless it is a
// sound register), then places everything all or nothing (see RestoreStaging). Files of
// plan.existing are replaced only with overwrite. An entry that unpacks to more than the
// archive's list says is refused. Progress in thousandths; cancellable until the first file of
// the target is moved. Cancelled or failed, the target is as it was. ctx may be nullptr.
WorkResult extract(const RestorePlan& plan, bool overwrite, WorkerContext* ctx);

// Where the database file lands.
QString restoredDatabasePath(const RestorePlan& plan);

// Finishes or undoes restores into the folder of this database file that a crash
// interrupted: how many were undone, and the staging folders that could not be.
RestoreStaging::Recovery recoverInterrupted(const QString& dbPath);

// What the user is told of staging folders that recovery could not deal with.
QString stuckRestoreMessage(const QStringList& stuck);
} // namespace RegisterRestore
