#pragma once

#include "pictures/DeletedPictures.h"
#include "store/RowsTakenOut.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A delete of rows of a register that can be undone right after: the rows go in one
// transaction, the pictures only they name move into 削除済み inside the picture folder (a
// picture another row names stays where it is), and undo() puts the same rows, with their
// rowids and every value as it was, and their pictures back. Each step is listed before it
// is taken (DeletedPictures::Journal), so that a delete or an undo killed at any point leaves
// the register and its folder as before or as after, once settleLeftovers() has run (the next
// delete, undo or open of the register does). No window: the main window's commands use it.
class RowsDelete {
public:
    struct Result {
        bool ok = false;
        int rows = 0;     // rows deleted or put back
        int pictures = 0; // pictures moved
        QString error;    // for the user, when not ok
    };

    // Deletes the rows of these auction IDs and of these rowids (rows stored without an auction
    // ID), all or none. ok also when some were gone already (rows counts those deleted).
    Result remove(const QString& dbFilePath, const QStringList& auctionIDs,
                  const std::vector<std::int64_t>& rowIds);
    // Whether the last delete can be undone (it deleted some row and nothing was undone since).
    bool canUndo() const { return !taken_.empty(); }
    const QString& dbFilePath() const { return dbFilePath_; }
    // Puts the rows and pictures of the last delete back; refused, with nothing changed, when a
    // row or a picture of the same name has come since.
    Result undo();
    // Forgets the last delete (another register opened, say): it can no longer be undone.
    void forget();

    // Settles what a delete or an undo killed midway left in the picture folder of that
    // register.
    static void settleLeftovers(const QString& dbFilePath);

    // Called at each step that leaves something on disk (for tests that stop there).
    using StepHook = std::function<void(const QString& step)>;
    void setStepHook(StepHook hook) { hook_ = std::move(hook); }

private:
    void step(const QString& name) const;
    // Lists the moves, commits the rows' change and then moves the files where the rows now say;
    // false with the user's error when the list or the commit fails (nothing changed then).
    bool commitAndMove(RowsTakenOut& db, const std::optional<QString>& folder,
                       const QList<DeletedPictures::Move>& moves, QString& error) const;

    QString dbFilePath_;
    RowsTakenOut::Rows taken_;
    QList<DeletedPictures::Move> moves_;
    StepHook hook_;
};
