#pragma once

#include "pictures/FolderJournal.h"

#include <QString>
#include <QStringList>

// What a running save of a record may leave in the image folder: the picture files it is about
// to create and the files its row is about to stop naming. The list is written (durably) before
// the first of those files is created, and removed only after the store has answered and the
// files are settled. A save killed at any point leaves either no list and no new file, or a
// list whose files are settled by the next save into that register or the next open of it:
// each listed file that no row names is removed, the others stay. A lock beside the list,
// held while the save runs, keeps a running save's list from being taken for a left one, by
// this program or another instance of it.
class PictureIntent {
public:
    // Binds to a new list in the image folder of that database file; nothing is written yet.
    PictureIntent(const QString& dbFilePath, const QString& folder);
    ~PictureIntent();
    PictureIntent(const PictureIntent&) = delete;
    PictureIntent& operator=(const PictureIntent&) = delete;

    // Takes the lock and writes the list of bare names (the folder is made when missing).
    // False, with the reason for the user, when it could not.
    bool record(const QStringList& names, QString* error);
    // Adds a name to the recorded list (written again, durably) before its file is created.
    bool add(const QString& name, QString* error);
    // The save has settled its files: the list and its lock go.
    void finish();

    // Settles every list in the folder that no running save holds.
    static void settleLeftovers(const QString& dbFilePath, const QString& folder);

private:
    QString dbFilePath_;
    QString folder_;
    FolderJournal list_;
    QStringList names_;
};
