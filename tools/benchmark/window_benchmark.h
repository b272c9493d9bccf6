#pragma once

#include <QString>

// The main window as a user meets it, each time in a fresh process: started with the register
// on its command line until its first paint, then its first whole-table search until the rows
// are shown; in alternating rounds with the same at a small register.
void runWindowBenchmark(const QString& path);
