#pragma once

#include <QString>

// The user's words for a file that could not be written: why (the disk is full, the drive or
// folder is read-only, the file may not be written) as far as the file system shows it, which
// file, and what to do; the system's own reason, when it gives one, on a second line.
namespace WriteFailure {
// path: the file that was being written (or created, or renamed to). bytesNeeded: how much
// room the work still needed there, 0 when unknown; a disk with less than that (or nearly
// nothing) free counts as full.
QString message(const QString& path, const QString& reason, qint64 bytesNeeded = 0);

// The message for a disk found too small before anything was written.
QString notEnoughRoom(const QString& folder, qint64 bytesNeeded, qint64 bytesFree);
} // namespace WriteFailure
