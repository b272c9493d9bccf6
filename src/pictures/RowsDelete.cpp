/*
 * Deletes rows of a register together with their pictures, and can put the last such delete back.
 * remove() and undo() take the same path: settle what earlier runs left, change the rows in a
 * transaction, then let commitAndMove() store them and move the files. The rows decide where each
 * file belongs, so files move only after the commit. What undo() needs is held in taken_, moves_
 * and dbFilePath_, which remove() fills on success and forget() empties.
 */
#include "pictures/RowsDelete.h"

#include "pictures/ImageFiles.h"
#include "platform/Trace.h"
#include "store/RecordTable.h"
#include "store/RowsTakenOut.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kCannotWrite = QStringLiteral("DBファイルに書き込めませんでした。DBファイルが使用中でないか"
                                            "確かめてください。");

} // namespace

// The hook, when set, runs between the steps: "listed" once the list is on disk, "stored" after
// the commit, "moved" after each file's turn.
void RowsDelete::step(const QString& name) const {
    if (hook_)
        hook_(name);
}

void RowsDelete::forget() {
    taken_ = {};
    moves_.clear();
    dbFilePath_.clear();
}

void RowsDelete::settleLeftovers(const QString& dbFilePath) {
    const std::optional<QString> folder = ImageFiles::folderOf(dbFilePath);
    if (!folder || !QFileInfo::exists(*folder))
        return;
    RowsTakenOut db(dbFilePath);
    // Without the database nobody can say which pictures are still named, so the lists stay for a
    // later run.
    if (!db.opened())
        return;
    DeletedPictures::settleLeftovers(*folder, [&db](const QString& name) { return db.namesPicture(name); });
}

// Serves both directions: settle() asks the stored rows, so the same moves carry files out after a
// delete and back after an undo. A true result means that the rows are stored, even if a file
// could not be moved yet.
bool RowsDelete::commitAndMove(RowsTakenOut& db, const std::optional<QString>& folder,
                               const QList<DeletedPictures::Move>& moves, QString& error) const {
    // The moves are listed before the rows change, so that a run killed at any point is settled.
    DeletedPictures::Journal journal(folder.value_or(QString()));
    if (!moves.isEmpty()) {
        if (!journal.write(moves, &error))
            return false;
        step(QStringLiteral("listed"));
    }
    // No file has moved at this point, so the list has nothing to settle and can go.
    if (!db.commit()) {
        traceLine(db.errorText());
        journal.finish();
        error = kCannotWrite;
        return false;
    }
    step(QStringLiteral("stored"));
    // The folder has a value whenever there are moves: remove() plans them only with one, and
    // undo() asks for the folder of the same database path.
    if (!moves.isEmpty()) {
        // Each file where the rows now say; what cannot be moved now is moved by the next settling.
        const auto isNamed = [&db](const QString& name) { return db.namesPicture(name); };
        for (const DeletedPictures::Move& move : moves) {
            DeletedPictures::settle(*folder, {move}, isNamed);
            step(QStringLiteral("moved"));
        }
        // This second pass also retries files that failed in the loop above, whose results are not
        // looked at. The list is finished only when every file is in its place.
        if (DeletedPictures::settle(*folder, moves, isNamed))
            journal.finish();
    }
    return true;
}

RowsDelete::Result RowsDelete::remove(const QString& dbFilePath, const QStringList& auctionIDs,
                                      const std::vector<std::int64_t>& rowIds) {
    // Dropped before anything else, so a delete that fails also ends the chance to undo the one
    // before it.
    forget();
    Result result;
    settleLeftovers(dbFilePath);
    RowsTakenOut db(dbFilePath);
    // The rows as they are, every column (those of other programs too), for the undo.
    RowsTakenOut::Rows taken;
    if (!db.begin() || !db.takeOut(auctionIDs, rowIds, taken)) {
        traceLine(db.errorText());
        result.error = kCannotWrite;
        return result;
    }
    const std::vector<RowsTakenOut::Row>& rows = taken.rows;
    const QStringList& columns = taken.columns;

    // The pictures that no row left names: they go into 削除済み.
    const std::optional<QString> folder = ImageFiles::folderOf(dbFilePath);
    QStringList names;
    if (folder) {
        for (const RowsTakenOut::Row& row : rows)
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString& column = columns.at(c);
                // Only the three picture columns are looked at, whatever the case of their names
                // in the table.
                if (column.compare(RecordTable::IMAGE1, Qt::CaseInsensitive) != 0 &&
                    column.compare(RecordTable::IMAGE2, Qt::CaseInsensitive) != 0 &&
                    column.compare(RecordTable::IMAGE3, Qt::CaseInsensitive) != 0)
                    continue;
                const QString name = row.values[size_t(c)].toString();
                // An empty or unsafe value is no file in the folder, a name met before (without
                // regard to case) would list one file twice, and a missing file has nothing to
                // move.
                if (!ImageFiles::isSafeName(name) || names.contains(name, Qt::CaseInsensitive) ||
                    !QFileInfo(QDir(*folder).filePath(name)).isFile())
                    continue;
                const std::optional<bool> named = db.namesPicture(name);
                // When it cannot be told whether a picture is still in use, the whole delete stops
                // before the commit rather than guess.
                if (!named) {
                    traceLine(db.errorText());
                    result.error = kCannotWrite;
                    return result;
                }
                // If two rows name the same photo and one is deleted, the other still names it and
                // the file stays where it is.
                if (!*named)
                    names << name;
            }
    }
    const QList<DeletedPictures::Move> moves =
        folder ? DeletedPictures::plan(*folder, names) : QList<DeletedPictures::Move>{};
    if (!commitAndMove(db, folder, moves, result.error))
        return result;
    result.ok = true;
    result.rows = int(taken.rows.size());
    result.pictures = int(moves.size());
    // A delete that matched no row succeeds with a count of 0 and leaves nothing to undo. rows and
    // columns refer into taken, so neither may be used once it has been moved from.
    if (!rows.empty()) {
        dbFilePath_ = dbFilePath;
        taken_ = std::move(taken);
        moves_ = moves;
    }
    return result;
}

// Each failure returns without forget(), so the user can clear the cause and try again.
RowsDelete::Result RowsDelete::undo() {
    Result result;
    if (!canUndo()) {
        result.error = QStringLiteral("元に戻せる削除がありません。");
        return result;
    }
    // Has to come before the check below: a picture that the delete could not move still lies in
    // the picture folder, and would be mistaken there for a new file of the same name.
    settleLeftovers(dbFilePath_);
    const std::optional<QString> folder = ImageFiles::folderOf(dbFilePath_);
    // A picture of the same name made since would be written over: the undo stops first.
    for (const DeletedPictures::Move& move : moves_)
        if (folder && QFileInfo::exists(QDir(*folder).filePath(move.name))) {
            result.error =
                QStringLiteral("削除した後に同じ名前の画像ファイルができたため、元に戻せません。\n") +
                QDir::toNativeSeparators(QDir(*folder).filePath(move.name));
            return result;
        }
    RowsTakenOut db(dbFilePath_);
    bool clash = false;
    if (!db.begin() || !db.putBack(taken_, clash)) {
        traceLine(db.errorText());
        // A row of the same auction ID or rowid stored since: nothing is put back.
        result.error = clash ? QStringLiteral("削除した後に登録されたレコードと重なるため、元に戻せません。")
                             : kCannotWrite;
        return result;
    }
    if (!commitAndMove(db, folder, moves_, result.error))
        return result;
    result.ok = true;
    result.rows = int(taken_.rows.size());
    result.pictures = int(moves_.size());
    // Only after the counts are read, since it empties what they are taken from; the same delete
    // cannot be put back twice.
    forget();
    return result;
}
