#pragma once

#include <QString>

// Whole-table search through the store (rows read in file order, put in end-time order in
// memory) against its floors: a bare scan copying the rows plus an in-memory sort of their
// indexes, and the sqlite3 shell's own sorted query. Also the memory the result holds, the
// resident size over repeated searches, and the header sorts, the total and the summary's
// figures over the result.
void runStoreBenchmark(const QString& path, int rowCount);
