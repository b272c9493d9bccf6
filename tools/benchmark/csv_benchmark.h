#pragma once

#include <QString>

// CSV export of a whole register in the search's order (latest end time first): our search plus
// writer against the sqlite3 shell's CSV mode with the same ORDER BY piped into iconv (UTF-8 to
// CP932), both from the same database file to a file on the same disk.
void runCsvBenchmark(const QString& path, int rowCount);
