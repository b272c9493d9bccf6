#include "store/IndexesSetAside.h"

#include "store/DbMNG.h"

bool IndexesSetAside::worthFor(const SqliteConnection& db, qint64 rowsToCome) {
    // The largest rowid stands in for the number of rows: found at once, where a count reads
    // the whole table.
    SqliteStatement last(db, QStringLiteral("SELECT max(rowid) FROM ") + DbMNG::SQL_GAVELO);
    if (!last.prepared() || sqlite3_step(last.get()) != SQLITE_ROW)
        return false;
    return rowsToCome > 0 && rowsToCome >= sqlite3_column_int64(last.get(), 0);
}

bool IndexesSetAside::drop(const SqliteConnection& db) {
    std::vector<QByteArray> names;
    {
        // The primary key's own index has no statement and cannot be dropped.
        SqliteStatement list(db,
                             QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                            "tbl_name = '%1' AND sql IS NOT NULL ORDER BY rowid")
                                 .arg(DbMNG::SQL_GAVELO));
        if (!list.prepared())
            return false;
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
            statements_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    for (const QByteArray& name : names) {
        const QByteArray quoted = '"' + QByteArray(name).replace('"', "\"\"") + '"';
        if (db.exec(QByteArray("DROP INDEX " + quoted).constData()) != SQLITE_OK)
            return false;
    }
    return true;
}

bool IndexesSetAside::restore(const SqliteConnection& db) {
    for (const QByteArray& statement : statements_)
        if (db.exec(statement.constData()) != SQLITE_OK)
            return false;
    statements_.clear();
    return true;
}
