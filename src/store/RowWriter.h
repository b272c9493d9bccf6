#pragma once

#include "platform/BackgroundWorker.h"
#include "store/IndexesSetAside.h"
#include "store/RecordTable.h"
#include "store/SqliteHandle.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

// Counts how many of these auction IDs (UTF-8, each once) the register holds, in one read
// transaction. A register without the record table, or without a row, holds none.
WorkResult countStoredAuctionIds(const QString& dbPath, const std::vector<std::string>& ids, qint64& stored);

// Writes many whole rows into a register in one transaction, which holds the write lock from
// the start: committed by commit(), rolled back when the writer goes without it. Makes the
// record table where the file lacks it. When at least as many rows are to come as the register
// holds, the record table's own indexes are set aside until commit() makes them again.
class RowWriter {
public:
    // A row's 22 values in table order, UTF-8; an empty value is stored as none.
    using Row = std::span<const QByteArrayView, RecordTable::COLUMN_COUNT>;
    enum class Outcome { Written, AuctionIdTaken, Failed };

    explicit RowWriter(const QString& dbPath, qint64 rowsToCome = 0);
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Empty when the writer is ready; otherwise the library's reason.
    const QString& openError() const { return openError_; }
    // The connection, for more writes in the same transaction.
    const SqliteConnection& connection() const { return db_; }
    // The library's reason for the last failure.
    QString errorText() const { return db_.errorText(); }

    // Whether a row of this auction ID is stored; none when the lookup failed.
    std::optional<bool> isStored(QByteArrayView auctionID);
    // Adds the row; AuctionIdTaken when a row of its auction ID is stored already.
    Outcome insert(Row values);
    // Writes the row in place of the stored one of its auction ID, or adds it.
    bool replace(Row values);
    // Makes the indexes set aside again, then commits.
    bool commit();

private:
    static int step(const SqliteStatement& stmt, Row values);

    SqliteConnection db_;
    std::optional<SqliteTransaction> transaction_;
    std::optional<IndexesSetAside> indexesAside_;
    std::optional<SqliteStatement> lookup_;
    std::optional<SqliteStatement> insert_;
    std::optional<SqliteStatement> replace_;
    QString openError_;
};
