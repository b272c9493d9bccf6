#pragma once

#include <QString>

// The whole-table search through the store (rows read in file order, put in end-time order in
// memory): its first run in a fresh process against the sqlite3 shell's sorted query, the floor
// (a bare scan keeping the rows plus the store's own sort) and the bare decode loop, in
// alternating rounds; repeat searches in one process, the memory the result holds, the resident
// size over repeated searches, what the progress reports cost the query, and the header sorts,
// the total and the summary's figures over the result.
void runStoreBenchmark(const QString& path, int rowCount);
