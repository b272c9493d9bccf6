#pragma once

#include <QString>

// The register's way in and out: the CSV import of the export of a whole register into an
// empty one, and the backup archive with its restore, each paired in alternating rounds with
// the command-line tools a user would run instead.
void runExchangeBenchmark(int rowCount);

// The backup and restore figures alone, over the register at dbPath.
void runBackupBenchmark(const QString& dbPath, int rowCount);
