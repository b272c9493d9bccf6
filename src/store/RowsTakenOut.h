#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SqliteConnection;
class SqliteTransaction;

// Whole rows of a register taken out in one transaction and put back later as they were: every
// column of the record table (those of other programs too) with the rowid, and the purchase
// progress of their auction IDs where the register keeps one. A delete that can be undone reads
// them here; the picture files are the caller's.
class RowsTakenOut {
public:
    struct Row {
        std::int64_t rowId = 0;
        std::vector<QVariant> values;
    };
    // What was taken out: the record table's rows and the progress rows that went with them.
    struct Rows {
        QStringList columns;
        std::vector<Row> rows;
        QStringList progressColumns;
        std::vector<Row> progress;
        bool empty() const { return rows.empty(); }
    };

    // Opens the register; begin() starts the one write transaction of a change.
    explicit RowsTakenOut(const QString& dbFilePath);
    ~RowsTakenOut();
    RowsTakenOut(const RowsTakenOut&) = delete;
    RowsTakenOut& operator=(const RowsTakenOut&) = delete;

    bool opened() const;
    bool begin();
    // Reads and deletes the rows of these auction IDs and rowids (rows without an auction ID) and
    // their progress; rows already gone are passed over. False on a failure.
    bool takeOut(const QStringList& auctionIDs, const std::vector<std::int64_t>& rowIds, Rows& out);
    // Inserts the rows back with their rowids, and their progress. False when one cannot go in:
    // clash is then set when a row of the same auction ID or rowid has been stored since.
    bool putBack(const Rows& rows, bool& clash);
    bool commit();
    // Whether any row names the picture (as the saves compare names); none on a failure. Works
    // inside and after the transaction.
    std::optional<bool> namesPicture(const QString& name) const;
    // The library's reason for the last failure, for the trace.
    QString errorText() const;

private:
    std::unique_ptr<SqliteConnection> db_;
    std::unique_ptr<SqliteTransaction> transaction_;
};
