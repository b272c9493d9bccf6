#pragma once

#include "store/Command.h"

#include <QStringList>

// The search form's whole-table command: every row with its rowid, no ORDER BY, the rows put in
// end-time order in memory.
const Command& wholeTableSearch();
// The result column of the end time in that search (the rowid goes with the row).
constexpr int kEndTimeColumn = 11;

// The benchmark's measurements that need a fresh process: "--child KIND ARGS..." (see
// PairedRounds::childFigures). Prints the child's figures; returns the process's exit code.
//   search PATH   the first whole-table search of the process, through the store
//   floor PATH    the bare scan keeping each row in a block of its own, then the store's sort
//   decode PATH   the bare loop asking every column's text of every row, keeping nothing
//   window PATH   the main window opened on PATH, painted, then its first search shown
//   import CSV GVB  the CSV import of CSV into GVB, its time and peak resident size
//   build PATH N  writes a synthetic register of N rows (for profiling the others by hand)
//   backup GVB ZIP  writes the backup of GVB to ZIP and prints its time (for profiling by hand)
//   export GVB CSV  writes the CSV export of GVB (the import's input, for profiling by hand)
int runBenchmarkChild(const QStringList& args);
