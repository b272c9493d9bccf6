#pragma once

#include <QString>

// What was written stays written: the system is asked to put a file's data, or a folder's
// names (a file created, renamed or removed in it), on the disk before the caller goes on. A
// killed process loses nothing the system has accepted; a power cut loses nothing synced.
namespace FileSync {
// Syncs the data of the file at path, written and closed by the caller; false when the system
// refuses.
bool syncFile(const QString& path);
// Syncs a folder's names. Where the system keeps no such thing apart (Windows journals its
// folders with each rename), this does nothing and is true.
bool syncFolder(const QString& path);
} // namespace FileSync
