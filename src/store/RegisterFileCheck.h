#pragma once

#include <QString>

// Whether a file is a register the program can open: a SQLite database whose pages are sound
// and that holds the record table. Read only; nothing is written beside the file. Empty when
// it is one, otherwise why not (Japanese, the library's words on a second line).
QString registerFileProblem(const QString& path);
