#include "store/PartedSearch.h"

#include "platform/BackgroundWorker.h"
#include "store/ParallelRows.h"
#include "store/RecordTable.h"
#include "store/RowArena.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Each thread takes several ranges in turn, so that one slowed down (by the machine's other
// work, or by a range denser in rows) holds up the end by a fraction of its share.
constexpr unsigned kRangesPerThread = 4;
// Rows a thread reads between two looks at the shared count.
constexpr int kCountEvery = 100;

// The rows of one statement's plan, each its detail text.
QStringList planOf(const SqliteConnection& db, const QString& statement) {
    SqliteStatement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    if (!plan.prepared())
        return {QString()};
    QStringList details;
    while (sqlite3_step(plan.get()) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3)));
    return details;
}

// Whether the library reads the whole statement by one pass over the table itself, in rowid
// order, and the ranged one by a rowid range: then the ranges joined are what the whole gives.
bool readsInRowIdOrder(const SqliteConnection& db, const Command& command) {
    static const QRegularExpression wholeScan(
        QStringLiteral("^SCAN (TABLE )?%1$").arg(QRegularExpression::escape(RecordTable::TABLE)));
    const QStringList whole = planOf(db, command.statement);
    if (whole.size() != 1 || !wholeScan.match(whole.first()).hasMatch())
        return false;
    const QStringList ranged = planOf(db, *command.rowRangeStatement);
    return ranged.size() == 1 && ranged.first().contains(QStringLiteral("INTEGER PRIMARY KEY"));
}

// Whether the file keeps a write-ahead log. Its readers each read the state of their own first
// read, and a writer may commit between two of them: such a file is read on one connection,
// which sees one state throughout.
bool inWriteAheadLog(const SqliteConnection& db) {
    SqliteStatement mode(db, QStringLiteral("PRAGMA journal_mode"));
    return !mode.prepared() || sqlite3_step(mode.get()) != SQLITE_ROW ||
           qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") == 0;
}

// The rowid bounds of range k of n over the rowids first..first+width (both included), in
// unsigned arithmetic so that no span of 64-bit rowids overflows.
std::pair<std::int64_t, std::int64_t> rangeBounds(std::int64_t first, std::uint64_t width, unsigned n,
                                                  unsigned k) {
    const std::uint64_t base = width / n;
    const std::uint64_t rest = width % n;
    const auto offset = [&](unsigned i) { return base * i + std::min<std::uint64_t>(i, rest); };
    const std::uint64_t low = offset(k);
    const std::uint64_t high = k + 1 == n ? width : offset(k + 1) - 1;
    return {std::int64_t(std::uint64_t(first) + low), std::int64_t(std::uint64_t(first) + high)};
}

struct Range {
    std::vector<DBRecord> rows;
    std::vector<bool> nulls;
    std::vector<RowKey> keys; // in the time order once the range is read whole
    AmountSum total;
    bool whole = false; // read to its end
    std::optional<QString> error;
};

} // namespace

ReadSplit ReadSplit::forThisMachine() {
    // The toolkit counts the cores the process may run on (its affinity), not all the machine's.
    const int cores = std::max(1, QThread::idealThreadCount());
    return {std::min(unsigned(cores), kMaxThreads), kLeastRowIdsPerThread};
}

std::optional<PartedSearch::Span> PartedSearch::plan(const SqliteConnection& db, const Command& command,
                                                     const ReadSplit& split,
                                                     std::optional<SqliteTransaction>& readLock) {
    if (!command.rowRangeStatement || split.threads < 2 || inWriteAheadLog(db) ||
        !readsInRowIdOrder(db, command))
        return std::nullopt;
    readLock.emplace(db);
    if (!readLock->begun())
        return std::nullopt;
    SqliteStatement bounds(db, RecordTable::rowIdSpanStatement());
    if (!bounds.prepared() || sqlite3_step(bounds.get()) != SQLITE_ROW ||
        sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    Span span;
    span.first = sqlite3_column_int64(bounds.get(), 0);
    span.last = sqlite3_column_int64(bounds.get(), 1);
    const std::uint64_t width = std::uint64_t(span.last) - std::uint64_t(span.first);
    const std::uint64_t least = std::uint64_t(std::max<std::int64_t>(1, split.leastRowIdsPerThread));
    // width + 1 rowids; a span of every rowid there is counts as the largest.
    const std::uint64_t count = width == UINT64_MAX ? width : width + 1;
    span.threads = unsigned(std::clamp<std::uint64_t>(count / least, 1, split.threads));
    if (span.threads < 2)
        return std::nullopt;
    return span;
}

PartedSearch::Outcome PartedSearch::run(std::vector<DBRecord>& rows, std::vector<bool>& nulls,
                                        std::vector<std::unique_ptr<RowArena>>& arenas) const {
    const std::uint64_t width = std::uint64_t(span.last) - std::uint64_t(span.first);
    const unsigned rangeCount =
        unsigned(std::clamp<std::uint64_t>(width, 1, std::uint64_t(span.threads) * kRangesPerThread));
    std::vector<Range> ranges(rangeCount);
    std::atomic<unsigned> nextRange{0};
    // Set on a failure or a cancel: every thread ends its range there.
    std::atomic<bool> stop{false};
    std::atomic<int> counted{0};
    std::mutex reporting;
    int reported = 0;
    std::vector<std::optional<QString>> openFailures(span.threads);

    arenas.clear();
    for (unsigned t = 0; t < span.threads; ++t)
        arenas.push_back(std::make_unique<RowArena>());

    const int first = withRowId ? 1 : 0;
    const auto cancelled = [this] { return ctx && ctx->cancellationPending(); };
    const auto count = [&] {
        const int now = counted.fetch_add(kCountEvery, std::memory_order_relaxed) + kCountEvery;
        if (!rowsRead || !reporting.try_lock())
            return;
        if (now > reported) {
            reported = now;
            rowsRead(now);
        }
        reporting.unlock();
    };

    ParallelRows::onThreads(span.threads, [&](unsigned thread) {
        SqliteConnection db(path, SqliteConnection::Use::QueryOnOneThread,
                            access == SqliteConnection::Access::ReadOnly
                                ? SqliteConnection::Access::ReadOnly
                                : SqliteConnection::Access::ReadOnlyPart);
        if (!db.opened()) {
            openFailures[thread] = db.errorText();
            stop = true;
            return;
        }
        struct InUse {
            const PartedSearch& search;
            sqlite3* db;
            InUse(const PartedSearch& s, sqlite3* d) : search(s), db(d) {
                if (search.connectionInUse)
                    search.connectionInUse(db, true);
            }
            ~InUse() {
                if (search.connectionInUse)
                    search.connectionInUse(db, false);
            }
        } inUse(*this, db.get());
        // A cancel that came before the connection could be interrupted is seen here.
        if (cancelled()) {
            stop = true;
            return;
        }
        SqliteStatement stmt(db, *command->rowRangeStatement);
        if (!stmt.prepared()) {
            openFailures[thread] = db.errorText();
            stop = true;
            return;
        }
        const int values = int(command->values.size());
        for (int k = 0; k < values; ++k)
            stmt.bindText(k + 1, command->values.at(k), false);

        RowArena& arena = *arenas[thread];
        std::vector<const char*> texts(static_cast<size_t>(columns));
        std::vector<int> lengths(static_cast<size_t>(columns));
        int sinceCount = 0;
        while (!stop) {
            const unsigned k = nextRange.fetch_add(1);
            if (k >= rangeCount)
                break;
            Range& range = ranges[k];
            const auto [low, high] = rangeBounds(span.first, width, rangeCount, k);
            sqlite3_reset(stmt.get());
            sqlite3_bind_int64(stmt.get(), values + 1, low);
            sqlite3_bind_int64(stmt.get(), values + 2, high);
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                if (stop.load(std::memory_order_relaxed))
                    break;
                if (cancelled()) {
                    stop = true;
                    break;
                }
                for (int i = 0; i < columns; ++i) {
                    texts[size_t(i)] =
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), first + i));
                    lengths[size_t(i)] = sqlite3_column_bytes(stmt.get(), first + i);
                }
                range.rows.push_back(DBRecord::fromUtf8(
                    arena, columns, texts.data(), lengths.data(),
                    first ? std::optional<std::int64_t>(sqlite3_column_int64(stmt.get(), 0)) : std::nullopt));
                // With a time order the rows are put in order here, and their NULLs need no
                // noting.
                if (orderColumn >= 0 && timeOrder)
                    range.keys.push_back(
                        timeKeyOf(quint32(range.rows.size() - 1),
                                  QByteArrayView(texts[size_t(orderColumn)], lengths[size_t(orderColumn)])));
                else if (orderColumn >= 0)
                    range.nulls.push_back(texts[size_t(orderColumn)] == nullptr);
                if (totalColumn >= 0)
                    addAmount(range.total,
                              QByteArrayView(texts[size_t(totalColumn)], lengths[size_t(totalColumn)]));
                if (++sinceCount == kCountEvery) {
                    sinceCount = 0;
                    count();
                }
            }
            if (rc == SQLITE_DONE) {
                range.whole = true;
                if (timeOrder && orderColumn >= 0)
                    std::sort(range.keys.begin(), range.keys.end(), [this](const RowKey& a, const RowKey& b) {
                        return rowKeyBefore(a, b, descending);
                    });
            } else if (rc != SQLITE_ROW && !(rc == SQLITE_INTERRUPT && cancelled())) {
                // A failing step is a failure, not the end of the range.
                range.error = db.errorText();
                stop = true;
            }
        }
    });

    Outcome outcome;
    // Once cancelled, what failed did so as a rule because the cancel interrupted it (a
    // connection's preparation as much as its steps): the search ends as cancelled.
    const bool stopped = cancelled();
    const auto failedWith = [](const QString& error) {
        Outcome failed;
        failed.end = End::Failed;
        failed.error = error;
        return failed;
    };
    for (const std::optional<QString>& failure : openFailures)
        if (failure) {
            outcome = failedWith(*failure);
            break;
        }
    for (const Range& range : ranges)
        if (outcome.end != End::Failed && range.error)
            outcome = failedWith(*range.error);
    if (outcome.end == End::Failed && !stopped)
        return outcome;
    outcome = {};

    // The ranges in rowid order, up to the first that was not read to its end.
    size_t total = 0;
    for (const Range& range : ranges)
        total += range.rows.size();
    rows.reserve(rows.size() + total);
    std::vector<std::vector<RowKey>> keyRuns;
    AmountSum sum;
    for (Range& range : ranges) {
        // Each range's keys count its rows from its first; the rows before it move them on.
        const auto before = quint32(rows.size());
        for (RowKey& key : range.keys)
            key.row += before;
        keyRuns.push_back(std::move(range.keys));
        sum += range.total;
        std::move(range.rows.begin(), range.rows.end(), std::back_inserter(rows));
        nulls.insert(nulls.end(), range.nulls.begin(), range.nulls.end());
        std::vector<DBRecord>().swap(range.rows);
        if (!range.whole) {
            outcome.end = End::Cancelled;
            return outcome;
        }
    }
    if (timeOrder && orderColumn >= 0)
        outcome.order = mergeKeyRuns(std::move(keyRuns), descending);
    if (totalColumn >= 0)
        outcome.total = sum;
    return outcome;
}
