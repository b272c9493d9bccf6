#pragma once

#include <QString>

#include <sqlite3.h>

// One connection for the length of one operation: opened on construction, closed on
// destruction, on the thread that runs the operation.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path);
    // Opened with the library's SQLITE_OPEN_* flags (SQLITE_OPEN_READONLY: nothing is written,
    // no file is made).
    SqliteConnection(const QString& path, int flags);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* get() const { return db_; }
    // False when the library could not open the path; errorText() then tells why.
    bool opened() const { return openResult_ == SQLITE_OK; }
    // The library's current error message, " (", its code, ")".
    QString errorText() const;
    // sqlite3_exec of a statement without values; the library's result code.
    int exec(const char* sql) const;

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
