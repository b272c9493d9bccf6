#pragma once

#include <QString>

#include <functional>
#include <optional>

class ExchangeTask;
class QWidget;

// The main window's commands that move a whole register in or out: the CSV import, the backup
// and the restore. Each asks its questions here and runs its work on task in the background.
namespace ExchangeCommands {
// Reads a CSV file the user chooses into the open database file; imported runs once rows went in.
void importCsv(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath,
               const std::function<void()>& imported = {});
// Writes a backup archive of the open database file and its image folder.
void backup(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath);
// Unpacks a backup archive into a folder the user chooses; open is given the restored file.
void restore(QWidget* parent, ExchangeTask& task, const std::function<void(const QString&)>& open);
// Finishes or undoes a restore into the folder of dbPath that a crash interrupted, and tells the
// user when one was undone or could not be (true then). Run before a register there is opened.
bool finishInterruptedRestores(QWidget* parent, const QString& dbPath);
} // namespace ExchangeCommands
