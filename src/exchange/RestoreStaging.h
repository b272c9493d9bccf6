#pragma once

#include "platform/BackgroundWorker.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The all-or-nothing part of a restore. The archive is unpacked into a staging folder inside
// the target (".gavelo-restore-XXXXXX", so that every move stays on one file system); once all
// of it is there, an intent file lists what will be moved, then each file the restore replaces
// is moved aside into the staging folder and the new one moved into its place. Only when all
// are placed does the intent become "committed" and the files kept aside go.
//
// A crash anywhere leaves a staging folder behind, which recover() deals with on the next
// restore into that folder and the next open of a register there: without an intent nothing of
// the target was touched and the folder goes; with one, every file is put back as it was (new
// files removed, kept-aside ones returned, new folders removed); committed, the rest is
// cleaned up. A staging folder whose restore still runs (its lock held by a live process) is
// left alone.
class RestoreStaging {
public:
    // One file of the target the restore places or removes, by its name relative to the target.
    struct Move {
        QString name;
        bool replacesOld = false; // a file of that name is there now and is kept aside
        bool placesNew = true;    // false: the old file goes without a successor (a stale
                                  // journal of the database)
    };

    // Makes a staging folder in target; nullptr with error set when it cannot.
    static std::unique_ptr<RestoreStaging> create(const QString& target, QString& error);
    // Removes the staging folder unless it holds an intent that could not be undone.
    ~RestoreStaging();
    RestoreStaging(const RestoreStaging&) = delete;
    RestoreStaging& operator=(const RestoreStaging&) = delete;

    // Where the unpacked file of that name is written.
    QString unpackedPath(const QString& name) const;
    QString folder() const { return path_; }

    // Writes the intent, creates the folders (names relative to the target, parents first),
    // performs the moves, syncs and commits. On failure every move is undone and the error
    // says so; the target is as it was.
    WorkResult place(const QStringList& newFolders, const std::vector<Move>& moves);

    // What recover() did: how many interrupted restores it undid, and the staging folders it
    // could not deal with (an intent it cannot read, a file it could not put back), which stay
    // as they are with all they keep.
    struct Recovery {
        int undone = 0;
        QStringList stuck;
    };
    // Finishes or undoes every interrupted restore into folder.
    static Recovery recover(const QString& folder);

    // Tests: called with a short name of each step that changes a file (unpacked, moved,
    // committed, removed), on the thread that runs the restore, before the step's result is
    // used; a test child process stops there to be killed.
    static void setStepHookForTesting(std::function<void(const QString& step)> hook);
    static void step(const QString& what);

private:
    RestoreStaging(QString target, QString path);

    QString target_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool keep_ = false;
};
