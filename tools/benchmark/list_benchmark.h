#pragma once

#include <QString>

// The result list after a search: the time from the search's completion to a rebuilt list with
// its first screenful drawn, and the heap the list adds, for rowCount rows and for a small
// register (the two times should match; path holds rowCount rows: the rebuild does not depend on the row
// count). Also the time of "カラム幅調整" on that many rows. Needs a display or QT_QPA_PLATFORM=offscreen.
void runListBenchmark(const QString& path, int rowCount);
