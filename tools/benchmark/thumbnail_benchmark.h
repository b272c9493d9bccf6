#pragma once

#include <QString>

// The result list with its pictures shown, over the register at path whose rows each name
// their own picture file: how long the first thumbnails of a screenful take to appear (none made
// before), and the most time the window's thread spends on one frame while the list, then the
// picture grid, is scrolled through every row.
void runThumbnailBenchmark(const QString& path);
