#pragma once

#include "store/AmountColumn.h"
#include "store/Command.h"
#include "store/DBRecord.h"
#include "store/RowOrder.h"
#include "store/SqliteHandle.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RowArena;
class WorkerContext;

// How many connections may read one search side by side.
struct ReadSplit {
    static constexpr unsigned kMaxThreads = 8;
    // A table of fewer rowids than this per thread is read by fewer threads: below it, opening
    // a connection and starting a thread cost about what they save.
    static constexpr std::int64_t kLeastRowIdsPerThread = 20000;

    unsigned threads = 1;
    std::int64_t leastRowIdsPerThread = kLeastRowIdsPerThread;

    // As many threads as the cores the program may run on, at most kMaxThreads.
    static ReadSplit forThisMachine();
};

// A search read in rowid ranges: each thread opens a read-only connection of its own and takes
// the next range until none is left, decoding the rows into an arena of its own; the ranges are
// then joined in rowid order, so the rows are exactly those, in the order, that one connection
// reading the whole statement gives. The caller's connection holds the file's read lock
// meanwhile (see plan), so that no writer commits between two ranges.
class PartedSearch {
public:
    // The least and the largest rowid and the number of threads for a command that the store may
    // read in parts over this connection, or none (read it on the one connection): no range
    // statement, a table too small for two threads, or a statement the library would read by an
    // index (in another order). Before it reads the rowids it begins `readLock` on the connection,
    // which the caller keeps until the parts have been read.
    struct Span {
        std::int64_t first = 0;
        std::int64_t last = 0;
        unsigned threads = 1;
    };
    static std::optional<Span> plan(const SqliteConnection& db, const Command& command,
                                    const ReadSplit& split, std::optional<SqliteTransaction>& readLock);

    // What the threads need to read the rows.
    QString path;
    SqliteConnection::Access access = SqliteConnection::Access::ReadWrite;
    const Command* command = nullptr;
    bool withRowId = false; // the first result column is the rowid
    int columns = 0;        // the row's columns after it
    int orderColumn = -1;   // the column the rows are ordered by, or -1
    // With a time order, each thread notes the rows' order keys as it reads them and puts each
    // range in order, and the ranges are merged: no pass over the rows afterwards.
    bool timeOrder = false;
    bool descending = false;
    int totalColumn = -1; // a column whose amounts are summed as the rows are read, or -1
    Span span;
    // None on the caller's own thread: no progress, no cancellation.
    WorkerContext* ctx = nullptr;
    // Told of every connection opened (true) and of its closing (false), from the thread that
    // uses it, so that a cancel can interrupt a step in progress.
    std::function<void(sqlite3*, bool)> connectionInUse;
    // The rows read so far by all threads (in hundreds, rising), from any thread, one at a time.
    std::function<void(int)> rowsRead;

    enum class End { Done, Cancelled, Failed };
    struct Outcome {
        End end = End::Done;
        QString error;                    // the library's text when failed
        std::optional<Permutation> order; // done with a time order: the rows in it
        std::optional<AmountSum> total;   // done with a total column: its sum
    };
    // Reads the rows. Cancelled, `rows` holds the rows of the ranges read whole in rowid order and
    // the first rows of the next one: what one connection would have read up to that point. The
    // rows lie in `arenas`, one per thread, which must outlive them. `nulls` tells, when
    // orderColumn is set without a time order, which rows hold NULL there.
    Outcome run(std::vector<DBRecord>& rows, std::vector<bool>& nulls,
                std::vector<std::unique_ptr<RowArena>>& arenas) const;
};
