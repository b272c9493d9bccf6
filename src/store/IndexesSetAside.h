#pragma once

#include "store/SqliteHandle.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The record table's own indexes (not its primary key's) dropped inside the caller's open write
// transaction and made again before it commits. Many rows go into a table without them much
// faster, above all once an index outgrows the page cache and every row lands on a page of its
// own; made again, each index is one sort of the whole table. They are made with the statements
// the file stored, so the schema stays exactly as it was, and a rollback (or a crash before the
// commit) brings them back with everything else.
class IndexesSetAside {
public:
    // Worth it when the rows to come are at least as many as those stored: the remade indexes
    // cover the stored rows too.
    static bool worthFor(const SqliteConnection& db, qint64 rowsToCome);

    // Drops them; false (with the connection's errorText()) when the library refused.
    bool drop(const SqliteConnection& db);
    // Makes again what drop() dropped; false (with the connection's errorText()) when the
    // library refused, and the caller then rolls back.
    bool restore(const SqliteConnection& db);

private:
    std::vector<QByteArray> statements_;
};
