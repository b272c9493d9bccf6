#pragma once

#include "store/SqliteHandle.h"

#include <QString>

// What keeps a file from being a register the program can open, as the library found it.
struct RegisterProblem {
    enum class Kind {
        None,
        CannotOpen,    // the library could not open the file
        NotADatabase,  // no SQLite database, or one whose header is damaged
        Damaged,       // a database whose pages are not sound (the whole-file check only)
        NoRecordTable, // a sound database without the record table
        Unreadable,    // a database whose schema cannot be read
    };
    Kind kind = Kind::None;
    // The library's own words (English), for a second line of a message.
    QString technical;

    bool isNone() const { return kind == Kind::None; }
};

// Whether a file is a register: a SQLite database that holds the record table with its
// columns. The whole-file check also reads every page (for a file from outside, such as a
// backup's); the quick one, for opening a register, reads the schema only.
enum class RegisterCheckDepth { Quick, WholeFile };
RegisterProblem checkRegisterFile(const QString& path, SqliteConnection::Access access,
                                  RegisterCheckDepth depth);
