#include "store/IndexesSetAside.h"

#include "store/RecordTable.h"

#include <algorithm>
#include <optional>

namespace {
// The page cache, in KiB, while the indexes are made.
constexpr qint64 kSortCacheKiB = 16 * 1024;
} // namespace

bool IndexesSetAside::worthFor(const SqliteConnection& db, qint64 rowsToCome) {
    // The largest rowid stands in for the number of rows: found at once, where a count reads
    // the whole table.
    SqliteStatement last(db, RecordTable::largestRowIdStatement());
    if (!last.prepared() || sqlite3_step(last.get()) != SQLITE_ROW)
        return false;
    return rowsToCome > 0 && rowsToCome >= sqlite3_column_int64(last.get(), 0);
}

bool IndexesSetAside::drop(const SqliteConnection& db) {
    std::vector<QByteArray> names;
    {
        // The primary key's own index has no statement and cannot be dropped.
        SqliteStatement list(db, RecordTable::ownIndexesStatement());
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
    // The sort that makes an index keeps up to the page cache's size in memory beside the
    // cache itself: with a small cache meanwhile, a large import stays within its memory.
    std::optional<qint64> cacheSize;
    if (SqliteStatement current(db, QStringLiteral("PRAGMA cache_size"));
        current.prepared() && sqlite3_step(current.get()) == SQLITE_ROW)
        cacheSize = sqlite3_column_int64(current.get(), 0);
    db.exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kSortCacheKiB)).constData());
    const bool made = std::all_of(statements_.begin(), statements_.end(), [&](const QByteArray& statement) {
        return db.exec(statement.constData()) == SQLITE_OK;
    });
    if (cacheSize)
        db.exec(QByteArray("PRAGMA cache_size = " + QByteArray::number(*cacheSize)).constData());
    if (made)
        statements_.clear();
    return made;
}
