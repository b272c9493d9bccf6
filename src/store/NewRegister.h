#pragma once

#include <QString>

// Makes an empty register: the record table and its indexes exactly as a first save makes
// them, in a file of its own.
namespace NewRegister {

enum class Outcome {
    Created,
    Exists,       // a file (or folder) of that name is there already; it is left untouched
    StaleJournal, // a journal or write-ahead log of an earlier file of that name lies beside it
    Failed,       // the folder cannot be written, the disk is full, ...; error tells why
};

// The register is built under a temporary name in the target's folder and given its name only
// once complete, and never in place of an existing file: after a failure or a crash at any point
// the name holds either nothing or the complete empty register.
Outcome create(const QString& path, QString* error = nullptr);

} // namespace NewRegister
