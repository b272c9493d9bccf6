#pragma once

#include "store/ProgressTable.h"
#include "store/RowOrder.h"

#include <QString>

#include <functional>
#include <optional>

class DbMNG;
class ExchangeTask;
class GV010000;
class QWidget;
class RowsDelete;

// The commands on the rows of the last search: edit, delete, the item page and CSV export. They read the
// store of a search that has ended; the main window never hands over one still running.
namespace RecordCommands {
// A row is found in the file by its auction ID, or by its rowid when its auction ID is empty.
// Opens the record of that row in the record window (edit mode); row < 0: nothing happens.
// True when the file changed meanwhile (a save stored a row, or the row was gone), so that the
// list is read again.
bool edit(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row);
// Opens a new record in manual mode filled from that row's stored record, all but its auction ID
// and pictures, through show (which runs the window); row < 0: nothing happens. True when the row
// was gone (told), so that the list is read again.
bool duplicate(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row,
               const std::function<void(GV010000&)>& show);
// Asks, deletes the row's record through deletes (its pictures into 削除済み, to be undone; none:
// a delete that is not kept for an undo) and
// tells the result, a warning when it was no longer stored; row < 0: nothing happens. True when
// the row is no longer stored.
bool remove(QWidget* parent, DbMNG& store, int row, RowsDelete* deletes = nullptr);
// Several selected rows (positions among the store's rows): one question naming their count,
// then their records deleted together, all or none; the result told. True when the file
// changed.
bool removeMany(QWidget* parent, DbMNG& store, const Permutation& rows, RowsDelete* deletes = nullptr);
// Opens the item page of that row's auction in the browser; row < 0: nothing happens.
void openItemPage(QWidget* parent, const DbMNG& store, int row);
// Writes every row of the last search to a CSV file the user chooses (Shift_JIS), in the
// background on task, in the order shown (positions among the store's rows; empty: as read).
// store is nullptr when no search has been started yet.
// With progress, each row's purchase progress (by its auction ID) follows in the progress columns.
void exportCsv(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath,
               const DbMNG* store, const Permutation& shownOrder = {},
               const std::optional<ProgressTable::Progresses>& progress = std::nullopt);
} // namespace RecordCommands
