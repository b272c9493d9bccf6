#pragma once

#include <QString>

// Whether the program may write a register, found by trying as the writes would: the file
// opened for writing, and a file made in its folder, where SQLite puts its journal. A file
// attribute or a mode says little on Windows, where the folder's access list decides.
namespace RegisterAccess {
enum class Kind { Writable, FileReadOnly, FolderReadOnly };

Kind probe(const QString& dbPath);

// Why the commands that write are off, for the status bar; empty when the register is writable.
QString reason(Kind kind);
} // namespace RegisterAccess
