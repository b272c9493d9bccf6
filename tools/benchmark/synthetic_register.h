#pragma once

#include <QString>

// Builds a register of n records with realistic sizes at path (replacing any file there):
// Japanese titles, seller data, HTML descriptions of a few KB, three image names.
void buildSyntheticRegister(const QString& path, int n);

// Prints one figure as "name = value unit".
// Prints "name = value unit (load L)", L the machine's load average over the last minute at
// the time (negative where unknown).
void printFigure(const char* name, double value, const char* unit);
double loadAverage();

// The process's resident size in bytes (Linux), 0 where unknown.
double residentBytes();
// The most it has been resident so far, in bytes (Linux), 0 where unknown.
double peakResidentBytes();

// Bytes the allocator has handed out and not had back: its arenas' blocks and the large blocks
// it maps apart from them (glibc), 0 where unknown; with the pages a result's rows took from
// the system directly.
double heapInUse();
