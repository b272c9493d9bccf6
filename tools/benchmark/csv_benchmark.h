#pragma once

// CSV export of a whole register through our writer against the sqlite3 shell's CSV mode piped
// into iconv (UTF-8 to CP932), both from the same database file to a file on the same disk.
void runCsvBenchmark(int rowCount);
