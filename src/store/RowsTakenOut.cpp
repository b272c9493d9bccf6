/*
 * Moves records out of the register and back again, keeping rowids, column names and typed values
 * in memory between the two. takeOut reads each row before it deletes it, and does the same for
 * the progress kept under the deleted auction IDs; putBack inserts from the same structure. Both
 * work through the one connection and neither opens a transaction, so begin() comes first and
 * commit() last. A step that returns false may leave earlier changes pending in that transaction,
 * so the caller must not commit after it.
 */
#include "store/RowsTakenOut.h"

#include "store/ProgressTable.h"
#include "store/RecordTable.h"
#include "store/SqliteHandle.h"

namespace {

// Makes a column name usable inside SQL text: inner quotes are doubled, so a"b becomes "a""b".
// Names can't be bound as parameters, which is why they are spliced in this way.
QString quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Keeps the storage class SQLite reports for this very value, not the declared column type, so
// that bindValue can write the same class back. NULL becomes an invalid QVariant.
QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant();
    }
}

// The counterpart of columnValue: its cases must match the types made there, since a type without
// a case is stored as NULL.
void bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes; the local buffer is gone by the time the
        // statement is stepped.
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray blob = value.toByteArray();
        sqlite3_bind_blob(statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(statement, index);
        break;
    }
}

// Appends the rows a statement of "rowid, *" gives, naming the columns on the first row.
bool readRows(SqliteStatement& statement, QStringList& columns, std::vector<RowsTakenOut::Row>& rows) {
    int code;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const int count = sqlite3_column_count(statement.get());
        // Names are taken only while the list is empty, so several calls can append to the same
        // lists. Column 0 is the rowid, kept apart, so values[0] belongs to result column 1 and to
        // columns[0].
        if (columns.isEmpty())
            for (int c = 1; c < count; ++c)
                columns << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
        RowsTakenOut::Row row;
        row.rowId = sqlite3_column_int64(statement.get(), 0);
        for (int c = 1; c < count; ++c)
            row.values.push_back(columnValue(statement.get(), c));
        rows.push_back(std::move(row));
    }
    // A stepped statement must be reset before new values can be bound, and the callers run the
    // same one for many keys.
    sqlite3_reset(statement.get());
    return code == SQLITE_DONE;
}

bool runOnce(SqliteStatement& statement) {
    const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
    sqlite3_reset(statement.get());
    return done;
}

// Inserts rows into a table with their rowids; clash on a constraint (a row stored since).
bool insertRows(const SqliteConnection& db, const QString& table, const QStringList& columns,
                const std::vector<RowsTakenOut::Row>& rows, bool& clash) {
    // With no rows the column list may be empty too, as names are only learnt from a first row.
    if (rows.empty())
        return true;
    QStringList names{QStringLiteral("rowid")};
    QStringList marks{QStringLiteral("?")};
    for (const QString& column : columns) {
        names << quoted(column);
        marks << QStringLiteral("?");
    }
    SqliteStatement insert(db, QStringLiteral("INSERT INTO ") + table + u'(' + names.join(u',') +
                                   QStringLiteral(") VALUES(") + marks.join(u',') + u')');
    if (!insert.prepared())
        return false;
    for (const RowsTakenOut::Row& row : rows) {
        sqlite3_bind_int64(insert.get(), 1, row.rowId);
        // Parameter 1 is the rowid, so values[0] goes to parameter 2. Every parameter is bound
        // anew for each row, NULLs included, because a reset keeps the old bindings.
        for (size_t c = 0; c < row.values.size(); ++c)
            bindValue(insert.get(), int(c) + 2, row.values[c]);
        const int code = sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
        if (code != SQLITE_DONE) {
            // The low byte is the primary result code, so extended codes count too: 1555 (primary
            // key) & 0xff is 19, SQLITE_CONSTRAINT.
            clash = (code & 0xff) == SQLITE_CONSTRAINT;
            return false;
        }
    }
    return true;
}

} // namespace

RowsTakenOut::RowsTakenOut(const QString& dbFilePath) : db_(std::make_unique<SqliteConnection>(dbFilePath)) {}

RowsTakenOut::~RowsTakenOut() = default;

bool RowsTakenOut::opened() const {
    return db_->opened();
}

bool RowsTakenOut::begin() {
    if (!db_->opened())
        return false;
    // Immediate takes the write lock at once, so no other connection can change a row between its
    // reading and its deletion.
    transaction_ = std::make_unique<SqliteTransaction>(*db_, SqliteTransaction::Kind::Immediate);
    return transaction_->begun();
}

// Appends to `out` what it deletes; after a false return `out` may hold rows whose deletion won't
// be committed. Records with an auction ID are found by it, those without one by rowid.
bool RowsTakenOut::takeOut(const QStringList& auctionIDs, const std::vector<std::int64_t>& rowIds,
                           Rows& out) {
    const QString byId = QStringLiteral(" FROM ") + RecordTable::TABLE + QStringLiteral(" WHERE ") +
                         RecordTable::AUCTIONID + QStringLiteral(" = ?");
    const QString byRowId = QStringLiteral(" FROM ") + RecordTable::TABLE + QStringLiteral(" WHERE ") +
                            RecordTable::rowWithoutAuctionIdCondition();
    SqliteStatement readById(*db_, QStringLiteral("SELECT rowid, *") + byId);
    SqliteStatement readByRowId(*db_, QStringLiteral("SELECT rowid, *") + byRowId);
    SqliteStatement deleteById(*db_, RecordTable::deleteByAuctionIdStatement());
    SqliteStatement deleteByRowId(*db_, RecordTable::deleteRowWithoutAuctionIdStatement());
    if (!readById.prepared() || !readByRowId.prepared() || !deleteById.prepared() ||
        !deleteByRowId.prepared())
        return false;
    QStringList deletedIds;
    for (const QString& id : auctionIDs) {
        const size_t before = out.rows.size();
        readById.bindText(1, id, false);
        deleteById.bindText(1, id, false);
        if (!readRows(readById, out.columns, out.rows) || !runOnce(deleteById))
            return false;
        // Only IDs that gave a row are noted, so progress without a record among those taken stays
        // put. An ID listed twice finds nothing the second time, its row being deleted already.
        if (out.rows.size() > before)
            deletedIds << id;
    }
    for (const std::int64_t rowId : rowIds) {
        sqlite3_bind_int64(readByRowId.get(), 1, rowId);
        sqlite3_bind_int64(deleteByRowId.get(), 1, rowId);
        if (!readRows(readByRowId, out.columns, out.rows) || !runOnce(deleteByRowId))
            return false;
    }
    // The progress of the deleted records goes with them, and comes back with them.
    const std::optional<bool> tracked = ProgressTable::isIn(*db_);
    // No answer means the check failed; an answer of false means there is no progress table, and
    // the work is complete without it.
    if (!tracked)
        return false;
    if (*tracked && !deletedIds.isEmpty()) {
        SqliteStatement readProgress(*db_, QStringLiteral("SELECT rowid, * FROM ") + ProgressTable::TABLE +
                                               QStringLiteral(" WHERE AUCTIONID = ?"));
        if (!readProgress.prepared())
            return false;
        for (const QString& id : std::as_const(deletedIds)) {
            readProgress.bindText(1, id, false);
            if (!readRows(readProgress, out.progressColumns, out.progress))
                return false;
        }
        if (!ProgressTable::removeIn(*db_, deletedIds))
            return false;
    }
    return true;
}

// Sets `clash` only when a record's insertion breaks a constraint, such as a rowid or auction ID
// in use again; other failures, those of progress included, return false with `clash` false.
bool RowsTakenOut::putBack(const Rows& rows, bool& clash) {
    clash = false;
    if (!insertRows(*db_, RecordTable::TABLE, rows.columns, rows.rows, clash))
        return false;
    if (rows.progress.empty())
        return true;
    // A progress set since under the same auction ID is the newer word: the old one stays out.
    if (!ProgressTable::ensureIn(*db_))
        return false;
    SqliteStatement present(*db_, QStringLiteral("SELECT 1 FROM ") + ProgressTable::TABLE +
                                      QStringLiteral(" WHERE AUCTIONID = ?"));
    if (!present.prepared())
        return false;
    const qsizetype idColumn = rows.progressColumns.indexOf(QStringLiteral("AUCTIONID"));
    QStringList columns;
    QStringList marks;
    for (const QString& column : rows.progressColumns) {
        columns << quoted(column);
        marks << QStringLiteral("?");
    }
    // Without the rowid: only the auction ID keys a progress.
    SqliteStatement insert(*db_, QStringLiteral("INSERT INTO ") + ProgressTable::TABLE + u'(' +
                                     columns.join(u',') + QStringLiteral(") VALUES(") + marks.join(u',') +
                                     u')');
    if (!insert.prepared())
        return false;
    for (const Row& row : rows.progress) {
        // Without an AUCTIONID column among the saved ones there is nothing to look up, and the
        // row is inserted unchecked.
        if (idColumn >= 0) {
            present.bindText(1, row.values[size_t(idColumn)].toString(), false);
            const int code = sqlite3_step(present.get());
            sqlite3_reset(present.get());
            if (code == SQLITE_ROW)
                continue;
            if (code != SQLITE_DONE)
                return false;
        }
        // No rowid here, so values[0] goes to parameter 1, not 2 as in insertRows.
        for (size_t c = 0; c < row.values.size(); ++c)
            bindValue(insert.get(), int(c) + 1, row.values[c]);
        if (!runOnce(insert))
            return false;
    }
    return true;
}

bool RowsTakenOut::commit() {
    return transaction_ && transaction_->commit();
}

// Asks on the same connection, so deletions not yet committed already count: a picture named only
// by rows taken out gives false. No value means the query failed, which must not be read as "not
// named".
std::optional<bool> RowsTakenOut::namesPicture(const QString& name) const {
    const Command command = RecordTable::rowNamingPicture(name);
    SqliteStatement statement(*db_, command.statement);
    if (!statement.prepared())
        return std::nullopt;
    for (int i = 0; i < command.values.size(); ++i)
        statement.bindText(i + 1, command.values.at(i), false);
    const int result = sqlite3_step(statement.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    return std::nullopt;
}

QString RowsTakenOut::errorText() const {
    return db_->errorText();
}
