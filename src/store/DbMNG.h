// DbMNG: the store over one register file. The name stays: every library above the store uses it.
#pragma once

#include "platform/BackgroundWorker.h"
#include "store/AmountColumn.h"
#include "store/Command.h"
#include "store/DBRecord.h"
#include "store/Gavelord.h"
#include "store/RecordTable.h"
#include "store/RowOrder.h"
#include "store/SearchResult.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SqliteConnection;
struct ReadSplit;

// The store object bound to one database file: one save or one query per object; a delete may
// follow a finished query. Every operation opens its own connection and closes it before it ends.
//
// Background queries all run on one long-lived thread, and a discarded store's rows are freed
// there too (after its query, before the next): the rows of successive searches reuse the same
// heap, and letting go of a large result never holds up the thread that discards the store.
class DbMNG {
public:
    // The record table's names under the store's own spelling (the same texts as RecordTable's).
    static inline const QString& SQL_GAVELO = RecordTable::TABLE;
    static inline const QString& SQL_AUCTIONID = RecordTable::AUCTIONID;
    static inline const QString& SQL_TITLE = RecordTable::TITLE;
    static inline const QString& SQL_ID = RecordTable::ID;
    static inline const QString& SQL_PRICE = RecordTable::PRICE;
    static inline const QString& SQL_ORG_TAX = RecordTable::TAX;
    static inline const QString& SQL_ORG_SEND = RecordTable::SEND;
    static inline const QString& SQL_ORG_TOTALPRICE = RecordTable::TOTALPRICE;
    static inline const QString& SQL_INITPRICE = RecordTable::INITPRICE;
    static inline const QString& SQL_BIDORBUY = RecordTable::BIDORBUY;
    static inline const QString& SQL_BIDS = RecordTable::BIDS;
    static inline const QString& SQL_STARTTIME = RecordTable::STARTTIME;
    static inline const QString& SQL_ENDTIME = RecordTable::ENDTIME;
    static inline const QString& SQL_ORG_POSTNUM = RecordTable::POSTNUM;
    static inline const QString& SQL_ORG_ADDRES = RecordTable::ADDRES;
    static inline const QString& SQL_ORG_NAME = RecordTable::NAME;
    static inline const QString& SQL_ORG_TEL = RecordTable::TEL;
    static inline const QString& SQL_ORG_OTHER = RecordTable::OTHER;
    static inline const QString& SQL_LOCATION = RecordTable::LOCATION;
    static inline const QString& SQL_DESCRIPTION = RecordTable::DESCRIPTION;
    static inline const QString& SQL_IMAGE1 = RecordTable::IMAGE1;
    static inline const QString& SQL_IMAGE2 = RecordTable::IMAGE2;
    static inline const QString& SQL_IMAGE3 = RecordTable::IMAGE3;

    // The record table's rowid (see RecordTable::ROWID).
    static inline const QString& SQL_ROWID = RecordTable::ROWID;

    static constexpr int CULUM_MAX_NUM = RecordTable::COLUMN_COUNT;
    static constexpr int INSERT_FLAG_REPLACE = 1;

    // The 22 column names in table order.
    static const QStringList& columnNames();
    // The record a row read with columnNames() holds, in table order; empty cells are none
    // (RecordColumns::recordOf).
    static Gavelord recordOf(const DBRecord& row);
    // The record's 22 values in table order (RecordColumns::valuesOf).
    static std::vector<OptText> valuesOf(const Gavelord& record);
    // Empty when the existing file is a register (a SQLite database with the record table);
    // otherwise what the user is told. A register the program may not write is looked at
    // read-only (see SqliteConnection::Access).
    static QString registerProblem(const QString& path, bool readOnly = false);
    // Makes the record table and its indexes where the file lacks them (RecordTable::create).
    static void createRecordTable(const SqliteConnection& db);

    using ProgressHandler = std::function<void(int rowsRead)>;
    using CompletedHandler = std::function<void(const WorkResult&)>;

    DbMNG();
    ~DbMNG();
    DbMNG(const DbMNG&) = delete;
    DbMNG& operator=(const DbMNG&) = delete;

    void setDbFilePath(const QString& path);
    // Searches read the file without writing anything beside it (see RegisterAccess).
    void setReadOnly(bool readOnly);
    void setCommand(const Command& command);
    void setGavelord(const Gavelord& record);
    void setInsertFlag(int flag);
    // The save replaces the row of that rowid, if it is still stored without an auction ID: the
    // row is deleted and the record inserted in one transaction (no table is made), so an insert
    // that fails, as for an auction ID already stored, leaves the file as it was.
    void setReplacedRowId(std::int64_t rowId);
    // The save gives the row of that auction ID the record, its new auction ID included, in
    // one statement; it fails when no such row is stored or another row holds the new ID.
    void setReplacedAuctionId(const QString& auctionID);
    // How many connections may read a search side by side (by default as many as the cores,
    // up to a cap; see PartedSearch).
    void setReadSplit(const ReadSplit& split);

    // Save worker: no progress, no cancellation.
    void setImportRunWorkerCompleted(CompletedHandler handler);
    void Import();

    // Query worker: progress (the rows read so far) at the 200th row, then about every 100 ms at
    // a hundredth row; cancellable.
    void setImportProgressChanged2(ProgressHandler handler);
    void setImportRunWorkerCompleted2(CompletedHandler handler);
    void Import2();
    void ImportCancel2();
    bool isQueryRunning() const;

    // The query on the caller's thread; false (and a trace line) on failure.
    bool searchDB();
    // Deletes every row holding this auction ID; true also when none did.
    bool delRecord(const std::optional<QString>& auctionID);
    // Deletes the row of that rowid if it is still stored without an auction ID; true also when
    // none was.
    bool delRecordByRowId(std::int64_t rowId);
    // Deletes the rows of these auction IDs and of these rowids (rows stored without an auction
    // ID) in one transaction: all of them or, on failure, none. True also when some were gone.
    bool delRecords(const QStringList& auctionIDs, const std::vector<std::int64_t>& rowIds);
    // The number of rows the last delete removed; 0 before any, or when it failed.
    int getDeletedCount() const;

    // Results: read only after searchDB returned or the query's completion arrived.
    // The rows in the order they were read.
    const std::vector<DBRecord>& getList() const;
    // The same rows, kept alive for as long as the caller holds them (for work on another thread),
    // without copying them. They are freed on the query thread once neither the store nor any
    // such handle holds them. Nothing changes them once the query has ended (one query per store).
    std::shared_ptr<const std::vector<DBRecord>> sharedList() const;
    // The rows in the command's order (as read when it has none).
    const Permutation& getOrder() const;
    // The sum of the 総計 column, none when the result has no such column.
    const std::optional<AmountSum>& getTotalPrice() const;
    const QStringList& getColList() const;
    int getColNum() const;
    // All of the above as one value that shares the rows and their order with the store (no
    // copy of either), for whatever shows the result or works on it after the store has gone.
    // A search stopped before it ordered its rows gives them in the order read.
    SearchResult result() const;

    const std::optional<QString>& getDbFilePath() const;

    // What an operation reads and writes (defined with the operations).
    struct State;

private:
    std::shared_ptr<State> state_;
    int deletedCount_ = 0;
    BackgroundWorker backgroundWorker1;
    BackgroundWorker backgroundWorker2;
};
