#pragma once

#include <QString>

// The CSV import of a register's export into an empty register, each in a process of its own,
// paired in alternating rounds with `sqlite3 .import --csv` of the same file into the same
// schema and indexes.
void runImportBenchmark(const QString& dbPath, const QString& folder, int rowCount);

// The child's side: imports csvPath into dbPath and prints its time and peak resident size.
// Returns the process's exit code.
int runImportChild(const QString& csvPath, const QString& dbPath);

// Writes the CSV export of the whole register at dbPath to csvPath; false (with a message on
// the error output) when that fails.
bool writeRegisterCsv(const QString& dbPath, const QString& csvPath);
