#pragma once

#include <QString>

#include <sqlite3.h>

// One connection for the length of one operation: opened on construction, closed on
// destruction, on the thread that runs the operation.
class SqliteConnection {
public:
    enum class Use {
        // Any statement, the library's own locking around every call.
        General,
        // Queries on the one thread that opened it (sqlite3_interrupt excepted, which may come
        // from any thread): without the library's mutexes. The file is read with plain reads,
        // never through a memory map: a register that shrinks under a search (another program,
        // a network drive cut off, a stick pulled) then fails the read with an error instead
        // of ending the program with a fault on the mapped page.
        QueryOnOneThread,
    };

    enum class Access {
        ReadWrite,
        // For a register the program may not write (its file or its folder): opened read-only,
        // and where no write-ahead log waits to be read, as immutable, so that reading takes no
        // lock and leaves no -wal or -shm file beside it.
        ReadOnly,
        // One of the several connections of a search read in parts: read-only and with the
        // library's usual locks, beside the search's own connection, which holds the file's
        // read lock for as long as the parts run (so no writer commits in between).
        ReadOnlyPart,
    };

    explicit SqliteConnection(const QString& path, Use use = Use::General, Access access = Access::ReadWrite);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* get() const { return db_; }
    // False when the library could not open the path; errorText() then tells why.
    bool opened() const { return openResult_ == SQLITE_OK; }
    // The library's current error message, " (", its code, ")".
    QString errorText() const;
    // The library's extended result code of the last failure.
    int errorCode() const { return db_ ? sqlite3_extended_errcode(db_) : openResult_; }
    // sqlite3_exec of a statement without values; the library's result code.
    int exec(const char* sql) const;
    // How long a statement waits for a lock another connection holds before it fails busy.
    void setBusyTimeout(int milliseconds) const;

private:
    sqlite3* db_ = nullptr;
    int openResult_ = SQLITE_OK;
};

// A prepared statement, finalized on destruction (before its connection closes).
class SqliteStatement {
public:
    SqliteStatement(const SqliteConnection& connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    bool prepared() const { return stmt_ != nullptr; }
    // Binds a text (copied by the library); none or empty binds NULL when emptyAsNull is set.
    void bindText(int index, const QString& text, bool emptyAsNull);
    int parameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One transaction on a connection: begun on construction, rolled back on destruction unless
// commit() succeeded, so that no return on a failure or a cancel can leave it open.
class SqliteTransaction {
public:
    enum class Kind {
        // Takes the file's locks as its statements need them.
        Deferred,
        // Takes the write lock at once: no other writer can come in between.
        Immediate,
    };

    explicit SqliteTransaction(const SqliteConnection& connection, Kind kind = Kind::Deferred);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // False when the library refused to begin it; the connection's errorText() then tells why.
    bool begun() const { return begun_; }
    // Commits; false (and the transaction rolled back when it is gone) when the library refused.
    bool commit();

private:
    const SqliteConnection& connection_;
    bool begun_ = false;
    bool committed_ = false;
};
