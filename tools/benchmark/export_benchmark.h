#pragma once

#include <QString>

// The main window's CSV export after a search of every row of path: the heap it adds when it
// starts and at most while it writes (the list's rows are the export's too: it should add
// little beyond its order and its buffers), the resident size it adds, the time the window's
// thread spends starting it, and its time. Needs a display or QT_QPA_PLATFORM=offscreen.
void runExportBenchmark(const QString& path);
