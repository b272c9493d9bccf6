#include "store/RowWriter.h"

namespace {
// How long a write waits for a save of another connection to end.
constexpr int kBusyTimeoutMs = 5000;
// The page cache of the writer's connection, in KiB (the pragma's negative form): the table's
// indexes stay in memory while many rows go in.
constexpr int kWriterCacheKiB = 64 * 1024;

void bindUtf8(const SqliteStatement& stmt, int index, QByteArrayView text) {
    sqlite3_bind_text(stmt.get(), index, text.data(), int(text.size()), SQLITE_STATIC);
}

// Steps a lookup of one row: SQLITE_ROW when found, SQLITE_DONE when not, else the failure.
int stepLookup(const SqliteStatement& lookup, QByteArrayView auctionID) {
    bindUtf8(lookup, 1, auctionID);
    const int rc = sqlite3_step(lookup.get());
    sqlite3_reset(lookup.get());
    return rc;
}
} // namespace

WorkResult countStoredAuctionIds(const QString& dbPath, const std::vector<std::string>& ids, qint64& stored) {
    stored = 0;
    SqliteConnection db(dbPath);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    SqliteStatement lookup(db, RecordTable::auctionIdLookupStatement());
    if (!lookup.prepared())
        return WorkResult::done();
    if (SqliteStatement any(db, RecordTable::anyRowStatement());
        !any.prepared() || sqlite3_step(any.get()) != SQLITE_ROW)
        return WorkResult::done();
    // One read transaction for all the lookups rather than a lock taken and given back for each.
    SqliteTransaction reading(db);
    if (!reading.begun())
        return WorkResult::error(db.errorText());
    for (const std::string& id : ids) {
        const int rc = stepLookup(lookup, QByteArrayView(id.data(), qsizetype(id.size())));
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return WorkResult::error(db.errorText());
        if (rc == SQLITE_ROW)
            ++stored;
    }
    reading.commit();
    return WorkResult::done();
}

RowWriter::RowWriter(const QString& dbPath, qint64 rowsToCome) : db_(dbPath) {
    if (!db_.opened()) {
        openError_ = db_.errorText();
        return;
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    db_.exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kWriterCacheKiB)).constData());
    transaction_.emplace(db_, SqliteTransaction::Kind::Immediate);
    if (!transaction_->begun()) {
        openError_ = db_.errorText();
        return;
    }
    RecordTable::create(db_);
    if (IndexesSetAside::worthFor(db_, rowsToCome) && !indexesAside_.emplace().drop(db_)) {
        openError_ = db_.errorText();
        return;
    }
    lookup_.emplace(db_, RecordTable::auctionIdLookupStatement());
    insert_.emplace(db_, RecordTable::insertStatement(false));
    replace_.emplace(db_, RecordTable::insertStatement(true));
    if (!lookup_->prepared() || !insert_->prepared() || !replace_->prepared())
        openError_ = db_.errorText();
}

std::optional<bool> RowWriter::isStored(QByteArrayView auctionID) {
    const int rc = stepLookup(*lookup_, auctionID);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return std::nullopt;
    return rc == SQLITE_ROW;
}

int RowWriter::step(const SqliteStatement& stmt, Row values) {
    for (int i = 0; i < RecordTable::COLUMN_COUNT; ++i) {
        // The store never keeps an empty text: empty is none.
        if (values[size_t(i)].isEmpty())
            sqlite3_bind_null(stmt.get(), i + 1);
        else
            bindUtf8(stmt, i + 1, values[size_t(i)]);
    }
    sqlite3_step(stmt.get());
    return sqlite3_reset(stmt.get());
}

RowWriter::Outcome RowWriter::insert(Row values) {
    if (step(*insert_, values) == SQLITE_OK)
        return Outcome::Written;
    return sqlite3_extended_errcode(db_.get()) == SQLITE_CONSTRAINT_PRIMARYKEY ? Outcome::AuctionIdTaken
                                                                               : Outcome::Failed;
}

bool RowWriter::replace(Row values) {
    return step(*replace_, values) == SQLITE_OK;
}

bool RowWriter::commit() {
    if (indexesAside_ && !indexesAside_->restore(db_))
        return false;
    return transaction_ && transaction_->commit();
}
