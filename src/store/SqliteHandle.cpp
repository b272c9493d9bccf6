#include "store/SqliteHandle.h"

#include "store/RecordTimeSql.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A search that starts while a save commits waits this long for the save's lock rather than
// failing at once with "database is locked". A save waits only briefly for readers (see the
// save), a delete not at all: a lock another program holds fails them, and they say so.
constexpr int kReaderBusyTimeoutMs = 5000;

// SQLite's URI of an absolute path: "file:///tmp/a.gvb", "file:///C:/a.gvb", and for a share
// "file:////server/share/a.gvb" (SQLite takes no host). The bytes that would end the path or
// start an escape are escaped; the rest is the path's UTF-8 as SQLite reads it.
QByteArray fileUri(const QString& absolutePath) {
    QByteArray path = QDir::fromNativeSeparators(absolutePath).toUtf8();
    path.replace('%', "%25").replace('?', "%3F").replace('#', "%23");
    if (path.startsWith("//"))
        return "file://" + path;
    return path.startsWith('/') ? "file://" + path : "file:///" + path;
}
} // namespace

SqliteConnection::SqliteConnection(const QString& path, Use use, Access access) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    QByteArray name = path.toUtf8();
    if (access == Access::ReadOnly) {
        // Rows a writer committed to the log but not yet into the file are read only through
        // the log; an immutable open would pass them over. A rollback journal beside the file
        // may hold the pages of a write that never finished: read without immutable, the
        // library then refuses the file (it cannot play the journal back) instead of showing
        // the torn pages.
        const bool logWaiting = QFileInfo(path + QStringLiteral("-wal")).size() > 0 ||
                                QFileInfo::exists(path + QStringLiteral("-journal"));
        name = fileUri(QFileInfo(path).absoluteFilePath()) +
               (logWaiting ? QByteArrayLiteral("?mode=ro") : QByteArrayLiteral("?immutable=1"));
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else if (access == Access::ReadOnlyPart) {
        flags = SQLITE_OPEN_READONLY;
    }
    if (use == Use::QueryOnOneThread)
        flags |= SQLITE_OPEN_NOMUTEX;
    openResult_ = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (openResult_ == SQLITE_OK)
        RecordTimeSql::addTo(db_);
    // No memory map, whatever the library's build or a file's settings would choose.
    if (openResult_ == SQLITE_OK && use == Use::QueryOnOneThread) {
        sqlite3_busy_timeout(db_, kReaderBusyTimeoutMs);
        exec("PRAGMA mmap_size=0");
    }
}

void SqliteConnection::setBusyTimeout(int milliseconds) const {
    if (db_)
        sqlite3_busy_timeout(db_, milliseconds);
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db_);
}

QString SqliteConnection::errorText() const {
    const auto* message = static_cast<const char16_t*>(sqlite3_errmsg16(db_));
    const int code = db_ ? sqlite3_errcode(db_) : openResult_;
    return QString::fromUtf16(message) + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
}

int SqliteConnection::exec(const char* sql) const {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(const SqliteConnection& connection, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection.get(), text.constData(), int(text.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::bindText(int index, const QString& text, bool emptyAsNull) {
    if (emptyAsNull && text.isEmpty()) {
        sqlite3_bind_null(stmt_, index);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

SqliteTransaction::SqliteTransaction(const SqliteConnection& connection, Kind kind)
    : connection_(connection) {
    begun_ = connection_.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE;" : "BEGIN;") == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction() {
    if (begun_ && !committed_)
        connection_.exec("ROLLBACK;");
}

bool SqliteTransaction::commit() {
    committed_ = begun_ && connection_.exec("COMMIT;") == SQLITE_OK;
    return committed_;
}
