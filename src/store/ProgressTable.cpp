/*
 * Reads and writes the progress rows of a register through SQLite. Reads open a connection, look
 * for the table and collect its rows into a hash; a missing table counts as an empty one. Changes
 * to the stored progress go through one routine that takes the write lock, makes the table if
 * needed, reads the rows concerned, lets a callback work out the new rows and commits. The static
 * functions do the same work on a connection whose transaction the caller holds, and leave the
 * commit to that caller.
 */
#include "store/ProgressTable.h"

#include "store/RecordTable.h"
#include "store/SqliteHandle.h"

const QString ProgressTable::TABLE = QStringLiteral("GAVELO_PROGRESS");

namespace {

// How long a change waits for a save of another connection to end.
constexpr int kBusyTimeoutMs = 5000;

// The primary key on AUCTIONID is what makes REPLACE overwrite a record's row instead of adding a
// second one.
const char* const kCreateTable =
    "create table GAVELO_PROGRESS(AUCTIONID TEXT PRIMARY KEY,STEP INTEGER NOT NULL,UNPAIDDATE TEXT,"
    "PAIDDATE TEXT,SHIPPEDDATE TEXT,RECEIVEDDATE TEXT,RATEDDATE TEXT,DUEDATE TEXT,CARRIER TEXT,"
    "TRACKING TEXT,NOTE TEXT)";

// The columns after the auction ID, in the order the statements below name them.
const QString kColumns = QStringLiteral(
    "AUCTIONID,STEP,UNPAIDDATE,PAIDDATE,SHIPPEDDATE,RECEIVEDDATE,RATEDDATE,DUEDATE,CARRIER,TRACKING,NOTE");
// Has to equal the number of names in kColumns, because replaceOne writes one "?" for each.
// Reading counts these columns from 0 to 10, binding from 1 to 11.
constexpr int kColumnCount = 11;

QString selectAll() {
    return QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM ") + ProgressTable::TABLE;
}

QString selectOne() {
    return selectAll() + QStringLiteral(" WHERE AUCTIONID = ?");
}

QString replaceOne() {
    QStringList marks;
    for (int i = 0; i < kColumnCount; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("REPLACE INTO ") + ProgressTable::TABLE + QLatin1Char('(') + kColumns +
           QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString deleteOne() {
    return QStringLiteral("DELETE FROM ") + ProgressTable::TABLE + QStringLiteral(" WHERE AUCTIONID = ?");
}

// An invalid date becomes a null text. columnDate turns both a NULL cell and an empty one back
// into an invalid date, so "not reached" survives the round trip.
QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// The text is fetched before its length: sqlite3_column_text may convert the cell to UTF-8, and
// sqlite3_column_bytes then counts the bytes of that form. A NULL cell gives a null string.
QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

QDate columnDate(sqlite3_stmt* stmt, int column) {
    return QDate::fromString(columnText(stmt, column), Qt::ISODate);
}

// The progress of a row read with kColumns; none when its step is no step.
std::optional<PurchaseProgress> progressOf(sqlite3_stmt* stmt) {
    const std::optional<ProgressStep> step = progressStepOfNumber(sqlite3_column_int(stmt, 1));
    // sqlite3_column_int answers 0 for NULL, which would pass as Unpaid, so a NULL step is ruled
    // out by its type.
    if (!step || sqlite3_column_type(stmt, 1) == SQLITE_NULL)
        return std::nullopt;
    PurchaseProgress p;
    p.step = *step;
    // The dates lie in step order from column 2 (Unpaid) to column 6 (Rated), so the step's number
    // plus 2 is its column.
    for (int i = 0; i < kProgressStepCount; ++i)
        p.dates[size_t(i)] = columnDate(stmt, 2 + i);
    p.dueDate = columnDate(stmt, 7);
    p.carrier = columnText(stmt, 8);
    p.trackingNumber = columnText(stmt, 9);
    p.note = columnText(stmt, 10);
    return p;
}

QString readFailed(const QString& technical) {
    return QStringLiteral(
               "DBファイルから進捗を読めませんでした。ファイルが移動または変更されていないか確かめて、"
               "もう一度開いてください。\n") +
           technical;
}

QString writeFailed(const QString& technical) {
    return QStringLiteral(
               "進捗を保存できませんでした。進捗は変わっていません。DBファイルに書き込めるか確かめて、"
               "もう一度実行してください。\n") +
           technical;
}

SqliteConnection::Access accessOf(bool readOnly) {
    return readOnly ? SqliteConnection::Access::ReadOnly : SqliteConnection::Access::ReadWrite;
}

// Reads the rows of the statement (its one "?" bound to key when given) into out.
bool readRows(const SqliteConnection& db, const QString& sql, const QString* key,
              ProgressTable::Progresses& out) {
    SqliteStatement stmt(db, sql);
    if (!stmt.prepared())
        return false;
    if (key)
        stmt.bindText(1, *key, false);
    // Rows without a valid step are passed over and do not fail the read. Only SQLITE_DONE means
    // that the rows were read to the end; after any other code out may already hold some of them.
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        if (const std::optional<PurchaseProgress> p = progressOf(stmt.get()))
            out.insert(columnText(stmt.get(), 0), *p);
    return rc == SQLITE_DONE;
}

} // namespace

ProgressTable::ProgressTable(const QString& dbPath, bool readOnly) : dbPath_(dbPath), readOnly_(readOnly) {}

std::optional<bool> ProgressTable::isIn(const SqliteConnection& db) {
    return RecordTable::hasTable(db, TABLE);
}

WorkResult ProgressTable::readStored(const QString& statement, const QString* auctionID,
                                     Progresses& out) const {
    const SqliteConnection db(dbPath_, SqliteConnection::Use::General, accessOf(readOnly_));
    if (!db.opened())
        return WorkResult::error(readFailed(db.errorText()));
    // The table's presence and its rows are read in one snapshot.
    SqliteTransaction reading(db);
    if (!reading.begun())
        return WorkResult::error(readFailed(db.errorText()));
    // Three outcomes: an unreadable schema is an error, an absent table is success with out left
    // as it is, and only a present table is queried. Preparing the statement without the table
    // would fail.
    const std::optional<bool> present = isIn(db);
    if (!present)
        return WorkResult::error(readFailed(db.errorText()));
    if (*present && !readRows(db, statement, auctionID, out))
        return WorkResult::error(readFailed(db.errorText()));
    return WorkResult::done();
}

WorkResult ProgressTable::readAll(Progresses& out) const {
    out.clear();
    return readStored(selectAll(), nullptr, out);
}

WorkResult ProgressTable::read(const QString& auctionID, std::optional<PurchaseProgress>& out) const {
    out.reset();
    Progresses found;
    const WorkResult result = readStored(selectOne(), &auctionID, found);
    // A row whose step is not valid never reaches found, so it is reported as no progress and not
    // as an error.
    if (result.isDone() && found.contains(auctionID))
        out = found.value(auctionID);
    return result;
}

// Makes the table only where it is missing, and looks at the schema version only after making it.
// A file that already has the table returns early with its version untouched. Run inside the
// caller's transaction, the table and the version are stored together or not at all.
bool ProgressTable::ensureIn(const SqliteConnection& db) {
    const std::optional<bool> present = isIn(db);
    if (!present)
        return false;
    if (*present)
        return true;
    if (db.exec(kCreateTable) != SQLITE_OK)
        return false;
    // A version set by a later program stays; the table came with this one.
    SqliteStatement version(db, QStringLiteral("PRAGMA user_version"));
    if (!version.prepared() || sqlite3_step(version.get()) != SQLITE_ROW)
        return false;
    // A file at version 0 goes on to be set to 1; one at 1 or above keeps its number.
    if (sqlite3_column_int(version.get(), 0) >= SCHEMA_VERSION)
        return true;
    const QByteArray set = "PRAGMA user_version = " + QByteArray::number(SCHEMA_VERSION);
    return db.exec(set.constData()) == SQLITE_OK;
}

bool ProgressTable::write(const SqliteConnection& db, const Change& change) {
    // Deleting an ID that has no row also ends in SQLITE_DONE, so removing a progress that does
    // not exist succeeds.
    if (!change.second) {
        SqliteStatement remove(db, deleteOne());
        if (!remove.prepared())
            return false;
        remove.bindText(1, change.first, false);
        return sqlite3_step(remove.get()) == SQLITE_DONE;
    }
    const PurchaseProgress& p = *change.second;
    SqliteStatement stmt(db, replaceOne());
    if (!stmt.prepared())
        return false;
    // Parameters follow kColumns, each one above its column index: 1 is the auction ID, 2 the
    // step, 3 to 7 the dates, 8 the due date and 9 to 11 the texts. A new column has to be added
    // here, in kColumns, in kCreateTable and in progressOf alike.
    stmt.bindText(1, change.first, false);
    sqlite3_bind_int(stmt.get(), 2, int(p.step));
    for (int i = 0; i < kProgressStepCount; ++i)
        stmt.bindText(3 + i, dateText(p.dates[size_t(i)]), true);
    stmt.bindText(8, dateText(p.dueDate), true);
    stmt.bindText(9, p.carrier, true);
    stmt.bindText(10, p.trackingNumber, true);
    stmt.bindText(11, p.note, true);
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

bool ProgressTable::removeIn(const SqliteConnection& db, const QStringList& auctionIDs) {
    const std::optional<bool> present = isIn(db);
    if (!present)
        return false;
    if (!*present || auctionIDs.isEmpty())
        return true;
    SqliteStatement remove(db, deleteOne());
    if (!remove.prepared())
        return false;
    for (const QString& id : auctionIDs) {
        remove.bindText(1, id, false);
        const int rc = sqlite3_step(remove.get());
        // One statement serves all the IDs. SQLite refuses a new binding on a statement that has
        // been stepped and not reset, so the reset comes before the next ID, and the step's result
        // is kept in rc first.
        sqlite3_reset(remove.get());
        if (rc != SQLITE_DONE)
            return false;
    }
    return true;
}

bool ProgressTable::renameIn(const SqliteConnection& db, const QString& from, const QString& to) {
    const std::optional<bool> present = isIn(db);
    if (!present)
        return false;
    // Equal IDs have to stop here: the removal below would otherwise delete the very row that is
    // to be renamed.
    if (!*present || from == to)
        return true;
    // A row already stored under the new ID would make the UPDATE break the primary key, so it
    // goes first. It goes even when the old ID has no progress to bring along; the UPDATE then
    // changes no row and still succeeds.
    if (!removeIn(db, {to}))
        return false;
    SqliteStatement rename(db, QStringLiteral("UPDATE ") + TABLE +
                                   QStringLiteral(" SET AUCTIONID = ? WHERE AUCTIONID = ?"));
    if (!rename.prepared())
        return false;
    rename.bindText(1, to, false);
    rename.bindText(2, from, false);
    return sqlite3_step(rename.get()) == SQLITE_DONE;
}

void ProgressTable::step(const char* name) const {
    if (stepHook_)
        stepHook_(name);
}

// Runs one change from lock to commit. The fill callback gets the stored progress of the given
// IDs, with no entry for an ID that has none, and returns the rows to write. Each failure returns
// before the commit, and the message takes its technical part from the connection.
template <typename Fill> WorkResult ProgressTable::change(const QStringList& auctionIDs, Fill fill) {
    if (readOnly_)
        return WorkResult::error(writeFailed(QStringLiteral("the register is open read-only")));
    const SqliteConnection db(dbPath_);
    if (!db.opened())
        return WorkResult::error(writeFailed(db.errorText()));
    // Set before the transaction begins, since an immediate begin is where the lock of another
    // writer is met.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    const auto failed = [&db] { return WorkResult::error(writeFailed(db.errorText())); };
    step("begin");
    // The write lock from the start: what is read below is what the change is made over.
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Immediate);
    if (!transaction.begun())
        return failed();
    step("table");
    if (!ensureIn(db))
        return failed();
    Progresses stored;
    for (const QString& id : auctionIDs)
        if (!readRows(db, selectOne(), &id, stored))
            return failed();
    for (const Change& c : fill(stored)) {
        step("row");
        if (!write(db, c))
            return failed();
    }
    step("commit");
    if (!transaction.commit())
        return failed();
    return WorkResult::done();
}

// Blank and repeated IDs are dropped first, so {"a", "", "a"} moves "a" once. With nothing left
// the call succeeds before the file is opened.
WorkResult ProgressTable::moveTo(const QStringList& auctionIDs, ProgressStep to, const QDate& today) {
    QStringList ids;
    for (const QString& id : auctionIDs)
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    if (ids.isEmpty())
        return WorkResult::done();
    return change(ids, [&](const Progresses& stored) {
        QList<Change> changes;
        for (const QString& id : ids) {
            // An ID with no stored row yields a default progress: Unpaid, with no dates. Moved to
            // Shipped, it gets the shipping date alone, and the two earlier dates stay empty.
            PurchaseProgress p = stored.value(id);
            p.moveTo(to, today);
            changes.append({id, p});
        }
        return changes;
    });
}

WorkResult ProgressTable::store(const QList<Change>& changes) {
    QList<Change> kept;
    for (const Change& c : changes)
        if (!c.first.isEmpty())
            kept.append(c);
    if (kept.isEmpty())
        return WorkResult::done();
    // No IDs are passed, as the new rows do not depend on the stored ones. Changes are written in
    // list order, so for a repeated ID the last one stands.
    return change({}, [&](const Progresses&) { return kept; });
}
