#pragma once

#include <QString>

// The PDF report of a search of every row of path, as the main window writes it in the
// background: the time from the start to the committed file, its pages and size. Also the
// report of the first 10,000 rows alone when the register holds more.
void runReportBenchmark(const QString& path);
