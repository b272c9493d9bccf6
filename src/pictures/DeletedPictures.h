#pragma once

#include "pictures/FolderJournal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The folder 削除済み inside a register's picture folder, where the pictures of deleted rows
// wait, so that the delete can be undone and no photo goes for good by a slip. A file moves
// there, and back, only by renaming (never over a file of the same name), under a list written
// durably before the rows change: a delete or an undo killed at any point is settled by the
// next one or the next open of the register, which puts each listed file where the rows say it
// belongs (in the picture folder while a row names it, in 削除済み otherwise).
namespace DeletedPictures {

// The folder's name, and its path inside a picture folder.
QString folderName();
QString folderIn(const QString& pictureFolder);

// One picture set aside: its name in the picture folder and its name in 削除済み (the same,
// unless a file of that name waits there already).
struct Move {
    QString name;
    QString kept;
    bool operator==(const Move&) const = default;
};

// Names in 削除済み for those pictures, none of them taken there nor by each other.
QList<Move> plan(const QString& pictureFolder, const QStringList& names);

// Whether a row of the register names that picture now; none when that cannot be read.
using IsNamed = std::function<std::optional<bool>(const QString& name)>;

// Puts each picture where the rows say. False when one could not be moved or told apart.
bool settle(const QString& pictureFolder, const QList<Move>& moves, const IsNamed& isNamed);

// The list of one delete or undo, held (locked) while it runs.
class Journal {
public:
    explicit Journal(const QString& pictureFolder);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Takes the lock and writes the list durably (the folders made when missing). False, with
    // the reason for the user, when it could not.
    bool write(const QList<Move>& moves, QString* error);
    // The moves are done: the list and its lock go.
    void finish();

private:
    QString pictureFolder_;
    FolderJournal list_;
};

// Settles every list in the picture folder that no running delete or undo holds.
void settleLeftovers(const QString& pictureFolder, const IsNamed& isNamed);

// True for the names of such lists and locks, which are no pictures of the register.
bool isOwnFile(const QString& name);

} // namespace DeletedPictures
