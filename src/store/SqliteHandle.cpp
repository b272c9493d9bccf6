#include "SqliteHandle.h"

namespace {
// As much of the file as the library will map (it caps the size at its own build limit).
constexpr const char* kMapWholeFile = "PRAGMA mmap_size=1099511627776";
} // namespace

SqliteConnection::SqliteConnection(const QString& path, Use use) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (use == Use::QueryOnOneThread)
        flags |= SQLITE_OPEN_NOMUTEX;
    openResult_ = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (openResult_ == SQLITE_OK && use == Use::QueryOnOneThread)
        exec(kMapWholeFile);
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
