#pragma once

#include <QString>

#include <optional>

class DbMNG;
class ExchangeTask;
class QWidget;

// The commands on the rows of the last search: edit, delete and CSV export. They read the
// store of a search that has ended; the main window never hands over one still running.
namespace RecordCommands {
// Opens the record of that row in the record window (edit mode); row < 0: nothing happens.
void edit(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row);
// Asks, deletes the row's record by auction ID and tells the result; row < 0: nothing happens.
void remove(QWidget* parent, DbMNG& store, int row);
// Writes every row of the last search to a CSV file the user chooses (Shift_JIS), in the
// background on task. store is nullptr when no search has been started yet.
void exportCsv(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath,
               const DbMNG* store);
} // namespace RecordCommands
