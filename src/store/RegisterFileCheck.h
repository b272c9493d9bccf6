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
        // A register that may only be read, with the journal of a write that never finished
        // beside it: the file holds part of that write until the journal is played back, which
        // only a connection that may write does.
        UnfinishedWrite,
        // Schema objects the program never makes (a trigger, a view, a table of another
        // program): a trigger may change rows behind every statement, a view of the record
        // table's name may yield endless rows. technical names the first of them.
        ForeignSchema,
    };
    Kind kind = Kind::None;
    // The library's own words (English), for a second line of a message.
    QString technical;

    bool isNone() const { return kind == Kind::None; }
};

// Whether a file is a register: a SQLite database that holds the record table with its
// columns, and nothing but the program's own tables and their indexes. The whole-file check also reads every
// page (for a file from outside, such as a backup's); the quick one, for opening a register, reads the schema
// only.
enum class RegisterCheckDepth { Quick, WholeFile };
// A read-only check of a register with an unfinished write beside it (hasHotJournal) finds
// UnfinishedWrite.
RegisterProblem checkRegisterFile(const QString& path, SqliteConnection::Access access,
                                  RegisterCheckDepth depth);

// True when the rollback journal beside a database holds a write that never finished (the
// journal's header is there and not cleared): the next connection that may write plays it back.
bool hasHotJournal(const QString& dbPath);
