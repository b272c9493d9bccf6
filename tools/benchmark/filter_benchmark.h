#pragma once

#include <QString>

// The list's quick filter over a search of every row of path: the time to fold the rows' texts
// on the first word typed (filter_index_time), then the longest time one keystroke takes to
// filter every row as two words and a seller ID are typed letter by letter (filter_time_100k
// for 100,000 rows, filter_time_1m for 1,000,000, filter_time otherwise).
void runFilterBenchmark(const QString& path, int n);
