#pragma once

#include <QString>

// Gives a complete file its final name in one step, replacing a file of that name: a reader
// sees either the earlier file or the new one, never a part. Both paths on one file system.
// False with error set when it cannot.
bool replaceFile(const QString& from, const QString& to, QString& error);
