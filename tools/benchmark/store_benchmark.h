#pragma once

#include <QString>

// Whole-table query through the store against a bare prepare/step loop, and the memory the
// result holds against the size of its texts.
void runStoreBenchmark(const QString& path, int rowCount);
