#include "SqliteHandle.h"

#include <QFileInfo>
#include <QUrl>

SqliteConnection::SqliteConnection(const QString& path, Access access) {
    if (access == Access::ReadWrite) {
        openResult_ = sqlite3_open(path.toUtf8().constData(), &db_);
        return;
    }
    // Rows a writer committed to the log but not yet into the file are read only through the
    // log; an immutable open would pass them over.
    const bool logWaiting = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(logWaiting ? QStringLiteral("mode=ro") : QStringLiteral("immutable=1"));
    openResult_ = sqlite3_open_v2(uri.toString(QUrl::FullyEncoded).toUtf8().constData(), &db_,
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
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
