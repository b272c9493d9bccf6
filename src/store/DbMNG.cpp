#include "store/DbMNG.h"

#include "platform/PageMemory.h"
#include "platform/TaskThread.h"
#include "platform/Trace.h"
#include "store/PartedSearch.h"
#include "store/ProgressTable.h"
#include "store/RecordColumns.h"
#include "store/RegisterFileCheck.h"
#include "store/RowArena.h"
#include "store/SqliteHandle.h"
#include "store/StoreErrors.h"

#include <chrono>
#include <mutex>
#include <optional>

// What an operation reads and writes. Shared with a running worker so that the work never
// outlives the data it fills, even when the store object is discarded first.
struct DbMNG::State {
    std::optional<QString> dbFilePath;
    bool readOnly = false;
    std::optional<Command> command;
    std::optional<Gavelord> gavelord;
    int insertFlag = 0;
    std::optional<std::int64_t> replacedRowId;
    std::optional<QString> replacedAuctionId;

    ReadSplit readSplit = ReadSplit::forThisMachine();

    // The rows' storage (one arena per thread of a search read in parts); it goes after the
    // rows that lie in it.
    RowArena arena;
    std::vector<std::unique_ptr<RowArena>> partArenas;
    std::vector<DBRecord> list;
    QStringList colList;
    int colNum = 0;
    Permutation order;
    std::optional<AmountSum> totalPrice;

    // The connections of the running background query, so that a cancel can also break off a
    // step that takes long by itself (sorting a large table before its first row).
    std::mutex queryLock;
    std::vector<sqlite3*> queryConnections;
};

namespace {

enum class QueryEnd { Done, Cancelled, Failed };

// What the result needs besides its rows: their order and the sum of the totals.
// Puts the rows read in the command's order and sums their totals, unless the reader did so as
// it read them (`read`).
QueryEnd finishResult(DbMNG::State& s, WorkerContext* ctx, int orderColumn, const std::vector<bool>& nulls,
                      const PartedSearch::Outcome* read = nullptr) {
    if (read && read->order) {
        s.order = *read->order;
    } else if (orderColumn >= 0) {
        const RowOrder& order = *s.command->order;
        std::optional<Permutation> ordered =
            orderRows(s.list, orderColumn, order.compare, order.descending,
                      ctx ? std::function<bool()>([ctx] { return ctx->cancellationPending(); })
                          : std::function<bool()>(),
                      &nulls);
        if (!ordered)
            return QueryEnd::Cancelled;
        s.order = std::move(*ordered);
    } else {
        s.order = identityOrder(qsizetype(s.list.size()));
    }
    if (read && read->total)
        s.totalPrice = *read->total;
    else if (const int total = columnIndex(s.colList, RecordTable::TOTALPRICE); total >= 0)
        s.totalPrice = sumAmounts(s.list, total);
    return QueryEnd::Done;
}

bool leadsWithRowId(sqlite3_stmt* stmt) {
    return sqlite3_column_count(stmt) > 0 &&
           qstricmp(sqlite3_column_name(stmt, 0), RecordTable::ROWID.toLatin1().constData()) == 0;
}

// Makes the connection interruptible by a cancel for as long as it lives.
class InterruptibleQuery {
public:
    InterruptibleQuery(DbMNG::State& s, sqlite3* db) : s_(s), db_(db) { add(s_, db_); }
    ~InterruptibleQuery() { remove(s_, db_); }
    static void add(DbMNG::State& s, sqlite3* db) {
        std::lock_guard guard(s.queryLock);
        s.queryConnections.push_back(db);
    }
    static void remove(DbMNG::State& s, sqlite3* db) {
        std::lock_guard guard(s.queryLock);
        std::erase(s.queryConnections, db);
    }
    InterruptibleQuery(const InterruptibleQuery&) = delete;
    InterruptibleQuery& operator=(const InterruptibleQuery&) = delete;

private:
    DbMNG::State& s_;
    sqlite3* db_;
};

// Reports the number of rows read: first at the 200th row, then about every kInterval, so that
// the count moves on the screen without costing the query a wake-up of the window's thread per
// few rows.
class QueryProgress {
public:
    static constexpr auto kInterval = std::chrono::milliseconds(100);
    static constexpr int kFirstReport = 200;
    static constexpr int kCheckEvery = 100;

    explicit QueryProgress(WorkerContext* ctx) : ctx_(ctx) {}

    void rowRead(int rows) {
        if (!ctx_ || rows < kFirstReport || rows % kCheckEvery != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (rows > kFirstReport && now - last_ < kInterval)
            return;
        last_ = now;
        ctx_->reportProgress(rows);
    }

private:
    WorkerContext* ctx_;
    std::chrono::steady_clock::time_point last_;
};

// Runs the command and fills the state's result; on failure errorText holds the error text.
// Without a context (the caller's thread) there is no progress and no cancellation.
QueryEnd runQuery(DbMNG::State& s, WorkerContext* ctx, QString& errorText) {
    SqliteConnection db(*s.dbFilePath, SqliteConnection::Use::QueryOnOneThread,
                        s.readOnly ? SqliteConnection::Access::ReadOnly
                                   : SqliteConnection::Access::ReadWrite);
    if (!db.opened()) {
        errorText = db.errorText();
        return QueryEnd::Failed;
    }
    std::optional<InterruptibleQuery> interruptible;
    if (ctx) {
        interruptible.emplace(s, db.get());
        // A cancel that came before the connection could be interrupted is seen here.
        if (ctx->cancellationPending())
            return QueryEnd::Cancelled;
    }
    SqliteStatement stmt(db, s.command->statement);
    if (!stmt.prepared()) {
        errorText = db.errorText();
        return QueryEnd::Failed;
    }
    if (stmt.parameterCount() != s.command->values.size()) {
        errorText = QStringLiteral("the command holds %1 values for %2 placeholders")
                        .arg(s.command->values.size())
                        .arg(stmt.parameterCount());
        return QueryEnd::Failed;
    }
    for (int k = 0; k < s.command->values.size(); ++k)
        stmt.bindText(k + 1, s.command->values.at(k), false);

    // A leading rowid column goes with the row, not among its columns.
    const int first = leadsWithRowId(stmt.get()) ? 1 : 0;
    const int columns = sqlite3_column_count(stmt.get()) - first;
    s.colNum = columns;
    for (int i = 0; i < columns; ++i)
        s.colList << QString::fromUtf16(
            static_cast<const char16_t*>(sqlite3_column_name16(stmt.get(), first + i)));

    const std::optional<RowOrder>& order = s.command->order;
    const int orderColumn = order ? columnIndex(s.colList, order->column) : -1;
    // NULL sorts before an empty text; the rows keep only the text.
    std::vector<bool> orderNulls;

    std::optional<SqliteTransaction> readLock;
    if (const std::optional<PartedSearch::Span> span =
            PartedSearch::plan(db, *s.command, s.readSplit, readLock)) {
        PartedSearch parts;
        parts.path = *s.dbFilePath;
        parts.access = s.readOnly ? SqliteConnection::Access::ReadOnly : SqliteConnection::Access::ReadWrite;
        parts.command = &*s.command;
        parts.withRowId = first == 1;
        parts.columns = columns;
        parts.orderColumn = orderColumn;
        parts.timeOrder = order && order->compare == RowCompare::Time;
        parts.descending = order && order->descending;
        parts.totalColumn = columnIndex(s.colList, RecordTable::TOTALPRICE);
        parts.span = *span;
        parts.ctx = ctx;
        if (ctx) {
            parts.connectionInUse = [&s](sqlite3* partDb, bool inUse) {
                if (inUse)
                    InterruptibleQuery::add(s, partDb);
                else
                    InterruptibleQuery::remove(s, partDb);
            };
            parts.rowsRead = [progress = std::make_shared<QueryProgress>(ctx)](int rows) {
                progress->rowRead(rows);
            };
        }
        PartedSearch::Outcome outcome = parts.run(s.list, orderNulls, s.partArenas);
        switch (outcome.end) {
        case PartedSearch::End::Done:
            return finishResult(s, ctx, orderColumn, orderNulls, &outcome);
        case PartedSearch::End::Cancelled:
            return QueryEnd::Cancelled;
        case PartedSearch::End::Failed:
            break;
        }
        errorText = outcome.error;
        return QueryEnd::Failed;
    }
    readLock.reset();

    std::vector<const char*> texts(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    QueryProgress progress(ctx);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (ctx && ctx->cancellationPending())
            return QueryEnd::Cancelled;
        progress.rowRead(++rows);
        for (int i = 0; i < columns; ++i) {
            texts[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), first + i));
            lengths[size_t(i)] = sqlite3_column_bytes(stmt.get(), first + i);
        }
        s.list.push_back(DBRecord::fromUtf8(
            s.arena, columns, texts.data(), lengths.data(),
            first ? std::optional<std::int64_t>(sqlite3_column_int64(stmt.get(), 0)) : std::nullopt));
        if (orderColumn >= 0)
            orderNulls.push_back(texts[size_t(orderColumn)] == nullptr);
    }
    if (rc == SQLITE_INTERRUPT && ctx && ctx->cancellationPending())
        return QueryEnd::Cancelled;
    if (rc != SQLITE_DONE) {
        // A failing step is a failure, not the end of the rows.
        errorText = db.errorText();
        return QueryEnd::Failed;
    }
    return finishResult(s, ctx, orderColumn, orderNulls);
}

// How long a save's commit waits for readers' locks to go.
constexpr int kSaveWaitMs = 2000;

WorkResult runSave(DbMNG::State& s) {
    if (!s.dbFilePath || s.dbFilePath->isEmpty())
        return WorkResult::error(StoreErrors::noSaveTarget());
    if (!s.gavelord)
        return WorkResult::error(StoreErrors::noSaveRecord());

    SqliteConnection db(*s.dbFilePath);
    const auto failed = [&](const SqliteConnection& connection) {
        return WorkResult::error(StoreErrors::saveFailed(connection.errorCode(), connection.errorText(),
                                                         *s.dbFilePath, s.gavelord->getAuctionID()));
    };
    if (!db.opened())
        return failed(db);

    const bool replace = s.insertFlag == DbMNG::INSERT_FLAG_REPLACE;
    const bool replacesRow = s.replacedRowId || s.replacedAuctionId;
    if (!replace && !replacesRow) {
        RecordTable::create(db);
    }

    const std::vector<OptText> values = RecordColumns::valuesOf(*s.gavelord);
    // Replacing a row by its rowid is a delete and an insert: without the transaction a failed
    // insert would leave the row deleted. Whatever fails, nothing of this save stays behind: the
    // stored row is left as it was.
    SqliteTransaction transaction(db);
    if (!transaction.begun())
        return failed(db);
    if (s.replacedRowId) {
        SqliteStatement remove(db, RecordTable::deleteRowWithoutAuctionIdStatement());
        if (!remove.prepared())
            return failed(db);
        sqlite3_bind_int64(remove.get(), 1, *s.replacedRowId);
        if (sqlite3_step(remove.get()) != SQLITE_DONE)
            return failed(db);
    }
    SqliteStatement stmt(db, s.replacedAuctionId ? RecordTable::updateByAuctionIdStatement()
                                                 : RecordTable::insertStatement(replace));
    if (!stmt.prepared())
        return failed(db);
    for (size_t k = 0; k < values.size(); ++k)
        stmt.bindText(int(k) + 1, values[k].value_or(QString()), true);
    if (s.replacedAuctionId)
        stmt.bindText(int(values.size()) + 1, *s.replacedAuctionId, false);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        return failed(db);
    if (s.replacedAuctionId && sqlite3_changes(db.get()) != 1)
        return WorkResult::error(StoreErrors::recordGone(*s.replacedAuctionId));
    // The record's purchase progress goes with it to a new auction ID; without one it has none.
    if (s.replacedAuctionId) {
        const QString to = s.gavelord->getAuctionID().value_or(QString());
        if (!(to.isEmpty() ? ProgressTable::removeIn(db, {*s.replacedAuctionId})
                           : ProgressTable::renameIn(db, *s.replacedAuctionId, to)))
            return failed(db);
    }
    // The commit waits for readers to let go: a search of this program that was just stopped
    // (the listing a record window stops when it opens) does so within moments, so the save
    // waits that long rather than failing; a writer's lock (another program's) fails it at once.
    db.setBusyTimeout(kSaveWaitMs);
    if (!transaction.commit())
        return failed(db);
    return WorkResult::done();
}
} // namespace

const QStringList& DbMNG::columnNames() {
    return RecordTable::columnNames();
}

void DbMNG::createRecordTable(const SqliteConnection& db) {
    RecordTable::create(db);
}

namespace {
// Lets go of a hold on a store's state on the query thread. The last hold frees the result
// there, and the heap it leaves free goes back to the system (the rows' own blocks went back
// as they were freed).
void releaseOnQueryThread(std::shared_ptr<DbMNG::State> state) {
    TaskThread::storeThread().post([s = std::move(state)]() mutable {
        const bool last = s.use_count() == 1;
        s.reset();
        if (last)
            PageMemory::trimHeap();
    });
}
} // namespace

// The workers hold the state weakly: a run locks it for its length, and the store itself keeps
// the only other hold, which it hands to the query thread when it goes.
DbMNG::DbMNG()
    : state_(std::make_shared<State>()),
      backgroundWorker1([w = std::weak_ptr<State>(state_)](WorkerContext&) {
          const std::shared_ptr<State> s = w.lock();
          return s ? runSave(*s) : WorkResult::cancelled();
      }),
      backgroundWorker2([w = std::weak_ptr<State>(state_)](WorkerContext& ctx) {
          const std::shared_ptr<State> s = w.lock();
          if (!s)
              return WorkResult::cancelled();
          if (!s->dbFilePath || !s->command)
              return WorkResult::done();
          QString error;
          switch (runQuery(*s, &ctx, error)) {
          case QueryEnd::Done:
              return WorkResult::done();
          case QueryEnd::Cancelled:
              return WorkResult::cancelled();
          case QueryEnd::Failed:
              break;
          }
          // A cancel interrupts whatever the connections do, a preparation or a transaction's
          // end as much as a step: what fails once it was asked for ends as cancelled.
          if (ctx.cancellationPending())
              return WorkResult::cancelled();
          return WorkResult::error(error);
      }) {
    backgroundWorker2.setThread(&TaskThread::storeThread());
}

DbMNG::~DbMNG() {
    // A query still running is abandoned with its store: it stops at once.
    ImportCancel2();
    // Freeing a large result takes a while; the query thread does it after any query of this
    // store, so the caller goes on at once, and before the next query, so the old rows are gone
    // before the new ones come.
    releaseOnQueryThread(std::move(state_));
}

void DbMNG::setDbFilePath(const QString& path) {
    state_->dbFilePath = path;
}
void DbMNG::setReadOnly(bool readOnly) {
    state_->readOnly = readOnly;
}
void DbMNG::setCommand(const Command& command) {
    state_->command = command;
}
void DbMNG::setGavelord(const Gavelord& record) {
    state_->gavelord = record;
}
void DbMNG::setInsertFlag(int flag) {
    state_->insertFlag = flag;
}
void DbMNG::setReplacedRowId(std::int64_t rowId) {
    state_->replacedRowId = rowId;
}
void DbMNG::setReplacedAuctionId(const QString& auctionID) {
    state_->replacedAuctionId = auctionID;
}
void DbMNG::setReadSplit(const ReadSplit& split) {
    state_->readSplit = split;
}

QString DbMNG::registerProblem(const QString& path, bool readOnly) {
    const RegisterProblem problem = checkRegisterFile(
        path, readOnly ? SqliteConnection::Access::ReadOnly : SqliteConnection::Access::ReadWrite,
        RegisterCheckDepth::Quick);
    return problem.isNone() ? QString() : StoreErrors::cannotOpen(path, problem);
}

std::vector<OptText> DbMNG::valuesOf(const Gavelord& record) {
    return RecordColumns::valuesOf(record);
}

Gavelord DbMNG::recordOf(const DBRecord& row) {
    return RecordColumns::recordOf(row);
}

void DbMNG::setImportRunWorkerCompleted(CompletedHandler handler) {
    QObject::connect(&backgroundWorker1, &BackgroundWorker::runWorkerCompleted, &backgroundWorker1,
                     std::move(handler));
}
void DbMNG::Import() {
    backgroundWorker1.runWorkerAsync();
}

void DbMNG::setImportProgressChanged2(ProgressHandler handler) {
    QObject::connect(&backgroundWorker2, &BackgroundWorker::progressChanged, &backgroundWorker2,
                     std::move(handler));
}
void DbMNG::setImportRunWorkerCompleted2(CompletedHandler handler) {
    QObject::connect(&backgroundWorker2, &BackgroundWorker::runWorkerCompleted, &backgroundWorker2,
                     std::move(handler));
}
void DbMNG::Import2() {
    backgroundWorker2.runWorkerAsync();
}
void DbMNG::ImportCancel2() {
    if (!backgroundWorker2.isBusy())
        return;
    backgroundWorker2.cancelAsync();
    // The worker stops before its next row; a step in progress ends now.
    std::lock_guard guard(state_->queryLock);
    for (sqlite3* db : state_->queryConnections)
        sqlite3_interrupt(db);
}
bool DbMNG::isQueryRunning() const {
    return backgroundWorker2.isBusy();
}

bool DbMNG::searchDB() {
    if (!state_->dbFilePath || !state_->command)
        return false;
    QString error;
    if (runQuery(*state_, nullptr, error) == QueryEnd::Failed) {
        traceLine(error);
        return false;
    }
    return true;
}

bool DbMNG::delRecord(const std::optional<QString>& auctionID) {
    deletedCount_ = 0;
    if (!auctionID)
        return false;
    return delRecords({*auctionID}, {});
}

bool DbMNG::delRecordByRowId(std::int64_t rowId) {
    return delRecords({}, {rowId});
}

bool DbMNG::delRecords(const QStringList& auctionIDs, const std::vector<std::int64_t>& rowIds) {
    deletedCount_ = 0;
    if (!state_->dbFilePath)
        return false;
    SqliteConnection db(*state_->dbFilePath);
    if (!db.opened()) {
        traceLine(db.errorText());
        return false;
    }
    SqliteStatement byId(db, RecordTable::deleteByAuctionIdStatement());
    SqliteStatement byRowId(db, RecordTable::deleteRowWithoutAuctionIdStatement());
    if (!byId.prepared() || !byRowId.prepared()) {
        traceLine(db.errorText());
        return false;
    }
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Immediate);
    if (!transaction.begun()) {
        traceLine(db.errorText());
        return false;
    }
    int deleted = 0;
    const auto step = [&](SqliteStatement& stmt) {
        const bool done = sqlite3_step(stmt.get()) == SQLITE_DONE;
        if (done)
            deleted += sqlite3_changes(db.get());
        sqlite3_reset(stmt.get());
        return done;
    };
    bool ok = true;
    for (qsizetype i = 0; ok && i < auctionIDs.size(); ++i) {
        byId.bindText(1, auctionIDs.at(i), false);
        ok = step(byId);
    }
    for (size_t i = 0; ok && i < rowIds.size(); ++i) {
        sqlite3_bind_int64(byRowId.get(), 1, rowIds[i]);
        ok = step(byRowId);
    }
    // The purchase progress of the deleted records goes with them.
    ok = ok && ProgressTable::removeIn(db, auctionIDs);
    if (!ok || !transaction.commit()) {
        traceLine(db.errorText());
        return false;
    }
    deletedCount_ = deleted;
    return true;
}

int DbMNG::getDeletedCount() const {
    return deletedCount_;
}

const std::vector<DBRecord>& DbMNG::getList() const {
    return state_->list;
}
std::shared_ptr<const std::vector<DBRecord>> DbMNG::sharedList() const {
    // The handle's last holder, on whatever thread, hands its hold on the state to the query
    // thread, as the store does when it goes: rows outliving their store are freed there too.
    return {&state_->list,
            [hold = state_](const std::vector<DBRecord>*) mutable { releaseOnQueryThread(std::move(hold)); }};
}
const Permutation& DbMNG::getOrder() const {
    return state_->order;
}
const std::optional<AmountSum>& DbMNG::getTotalPrice() const {
    return state_->totalPrice;
}
const QStringList& DbMNG::getColList() const {
    return state_->colList;
}
int DbMNG::getColNum() const {
    return state_->colNum;
}
SearchResult DbMNG::result() const {
    std::shared_ptr<const std::vector<DBRecord>> rows = sharedList();
    // The order lies in the same state as the rows: it shares their hold.
    std::shared_ptr<const Permutation> order(rows, &state_->order);
    return SearchResult(state_->colList, std::move(rows), std::move(order), state_->totalPrice);
}
const std::optional<QString>& DbMNG::getDbFilePath() const {
    return state_->dbFilePath;
}
