#include "store/RegisterFileCheck.h"

#include "store/DbMNG.h"
#include "store/SqliteHandle.h"

#include <QStringList>

namespace {
// The library's first findings are enough to tell a damaged file.
constexpr int kFindingsShown = 5;
} // namespace

QString registerFileProblem(const QString& path) {
    SqliteConnection db(path, SqliteConnection::Use::General, SqliteConnection::Access::ReadOnly);
    if (!db.opened())
        return QStringLiteral("DBファイルを開けません。\n") + db.errorText();
    SqliteStatement check(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check.prepared())
        return QStringLiteral("SQLiteのデータベースではないか、壊れています。\n") + db.errorText();
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
    if (rc != SQLITE_DONE)
        return QStringLiteral("SQLiteのデータベースではないか、壊れています。\n") + db.errorText();
    if (findings != QStringList{QStringLiteral("ok")})
        return QStringLiteral("DBファイルが壊れています。\n") +
               findings.mid(0, kFindingsShown).join(QStringLiteral(" / "));

    SqliteStatement table(
        db, QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ? collate nocase"));
    if (!table.prepared())
        return QStringLiteral("DBファイルを読めません。\n") + db.errorText();
    table.bindText(1, DbMNG::SQL_GAVELO, false);
    rc = sqlite3_step(table.get());
    if (rc == SQLITE_DONE)
        return QStringLiteral("Gaveloのデータ（%1 表）がありません。").arg(DbMNG::SQL_GAVELO);
    if (rc != SQLITE_ROW)
        return QStringLiteral("DBファイルを読めません。\n") + db.errorText();
    return {};
}
