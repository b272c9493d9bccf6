#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class DBRecord;

// How the values of one column are compared when rows are put in order.
enum class RowCompare {
    // The UTF-8 bytes, as the database's default collation compares text (NULL before any text).
    Bytes,
    // As amounts, read the way the settlement sum reads them; empty and unreadable values come
    // last in either direction.
    Number,
    // Japanese collation.
    Collated,
    // As times, in any form they are stored in (RecordTime); empty values and texts that name
    // no time come last in either direction.
    Time,
};

// An order for the rows of a result: a result column by name, the direction, the comparison.
struct RowOrder {
    QString column;
    bool descending = false;
    RowCompare compare = RowCompare::Bytes;

    bool operator==(const RowOrder&) const = default;
};

// Positions of rows in the order shown: entry k is the index of the k-th shown row among the
// rows as they were read.
using Permutation = std::vector<quint32>;

// The comparison a click on a column's header sorts by: the amounts and the bid count as
// numbers, the start and end times as times, the others by Japanese collation. Names as the record table
// spells them, in any case.
RowCompare headerCompare(const QString& columnName);

// The rows ordered by their value in `column`; equal values keep the order the rows were read
// in, in either direction. `nulls`, when given, marks the rows whose value is NULL (read as an
// empty text); only the byte comparison tells the two apart. `cancelled` is asked now and then
// (possibly from several threads): once it answers true the work stops and none is returned.
// Large inputs are ordered on several threads.
std::optional<Permutation> orderRows(const std::vector<DBRecord>& rows, int column, RowCompare compare,
                                     bool descending, const std::function<bool()>& cancelled = {},
                                     const std::vector<bool>* nulls = nullptr);

// Rows in the order they were read.
Permutation identityOrder(qsizetype rowCount);

// One row's place in an order by a number of its own: its end time (RowCompare::Time), for a
// reader that notes it while the row's text is at hand rather than in a pass over the rows
// afterwards, or a value the row is looked up by elsewhere.
struct RowKey {
    qint64 key = 0;
    quint32 row = 0;
    bool missing = true; // no value: empty, or names no time
};
RowKey timeKeyOf(quint32 row, QByteArrayView text);
// Whether `a` comes first: keys that are missing last in either direction, equal keys in the
// order their rows were read.
bool rowKeyBefore(const RowKey& a, const RowKey& b, bool descending);
// The order of all the rows of `runs`, each run in that order already and holding rows read
// after those of the run before it.
Permutation mergeKeyRuns(std::vector<std::vector<RowKey>> runs, bool descending);
// The rows ordered by their keys (entry i the key of row i), on several threads for many rows;
// none once `cancelled` answers true.
std::optional<Permutation> orderByKeys(std::vector<RowKey> keys, bool descending,
                                       const std::function<bool()>& cancelled = {});
