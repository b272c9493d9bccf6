#include "store_benchmark.h"

#include "DbMNG.h"
#include "SpendingSummary.h"
#include "TaskThread.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#if defined(__GLIBC__)
#include <algorithm>
#include <chrono>
#include <malloc.h>
#endif
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kEndTimeColumn = 11;

// The search form's whole-table command: every row with its rowid, no ORDER BY, the order in
// memory.
const Command kWholeTable{QStringLiteral("SELECT rowid,* FROM GAVELO"),
                          {},
                          RowOrder{QStringLiteral("ENDTIME"), true, RowCompare::Bytes}};
// The floor reads the same rows without the rowid: the 22 texts alone.
const char* const kFloorSql = "SELECT * FROM GAVELO";
// What the database would be asked for if it sorted the rows itself.
const char* const kSortedSql = "select * from GAVELO order by ENDTIME desc";

size_t heapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

double ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Reads the file once so that every measurement reads from the page cache, keeping nothing.
void warmPageCache(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (f.read(buffer.data(), buffer.size()) > 0) {
    }
}

struct FloorTimes {
    double scanMs = 0;
    double sortMs = 0;
    size_t textBytes = 0;
};

// The floor: the statement without ORDER BY, each row's 22 texts copied into one block of its
// own (the least a result that keeps its rows can do), then the rows' indexes sorted by end
// time in memory (the least an in-memory order can do).
FloorTimes floorTimes(const QString& path) {
    FloorTimes t;
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kFloorSql, -1, &stmt, nullptr);
    std::vector<std::string> rows;
    std::vector<std::pair<uint32_t, uint32_t>> endTimes; // offset and length in the row's block
    const int columns = sqlite3_column_count(stmt);
    std::vector<const char*> texts(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        size_t total = 0;
        for (int i = 0; i < columns; ++i) {
            texts[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            lengths[size_t(i)] = sqlite3_column_bytes(stmt, i);
            total += size_t(lengths[size_t(i)]);
        }
        std::string& row = rows.emplace_back();
        row.reserve(total);
        for (int i = 0; i < columns; ++i) {
            if (i == kEndTimeColumn)
                endTimes.emplace_back(uint32_t(row.size()), uint32_t(lengths[size_t(i)]));
            if (texts[size_t(i)])
                row.append(texts[size_t(i)], size_t(lengths[size_t(i)]));
        }
        t.textBytes += total;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    t.scanMs = ms(timer);

    timer.restart();
    std::vector<uint32_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    const auto endTime = [&](uint32_t r) {
        return std::string_view(rows[r]).substr(endTimes[r].first, endTimes[r].second);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return endTime(a) > endTime(b); });
    t.sortMs = ms(timer);
    return t;
}

// The sqlite3 shell's sorted query, its output thrown away; negative when it cannot run.
double shellMilliseconds(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        return -1;
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {path, QString::fromLatin1(kSortedSql)});
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return -1;
    return ms(timer);
}

// One background search through a store of its own, as the main window runs it.
std::unique_ptr<DbMNG> search(const QString& path, double& elapsedMs, int* reports = nullptr) {
    auto store = std::make_unique<DbMNG>();
    store->setDbFilePath(path);
    store->setCommand(kWholeTable);
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    store->setImportProgressChanged2([&](int) {
        if (reports)
            ++*reports;
    });
    store->setImportRunWorkerCompleted2([&](const WorkResult&) { finished = true; });
    store->Import2();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    elapsedMs = ms(timer);
    return store;
}

// What posting that many progress reports costs the worker, measured on its own.
double progressReportsMilliseconds(int reports) {
    double elapsed = 0;
    bool finished = false;
    BackgroundWorker worker([&](WorkerContext& ctx) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reports; ++i)
            ctx.reportProgress(i);
        elapsed = ms(timer);
        return WorkResult::done();
    });
    QObject::connect(&worker, &BackgroundWorker::runWorkerCompleted,
                     [&](const WorkResult&) { finished = true; });
    worker.runWorkerAsync();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return elapsed;
}

// Returns once the store thread has run everything posted to it so far.
void waitForStoreThread() {
    std::atomic<bool> done{false};
    TaskThread::storeThread().post([&] { done = true; });
    while (!done)
        std::this_thread::yield();
}

template <typename Work> double bestOf(int rounds, const Work& work) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, ms(timer));
    }
    return best;
}

// A statement with an ORDER BY of its own (run as given) sorts the whole table before its first
// row. Milliseconds until its first progress report (200 rows), and from a cancel during the
// sort until its work has ended.
void sortedSearchMilliseconds(const QString& path, double& firstRowsMs, double& stopMs) {
    const Command sorted{QStringLiteral("SELECT * FROM GAVELO ORDER BY ENDTIME DESC"), {}};
    {
        DbMNG store;
        store.setDbFilePath(path);
        store.setCommand(sorted);
        bool reported = false;
        QElapsedTimer timer;
        store.setImportProgressChanged2([&](int) { reported = true; });
        timer.start();
        store.Import2();
        while (!reported)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        firstRowsMs = timer.nsecsElapsed() / 1e6;
    }
    BackgroundWorker::waitForRunningWork(std::chrono::minutes(5));

    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand(sorted);
    store.Import2();
    QThread::msleep(std::max(1, int(firstRowsMs / 4))); // inside the sort
    QElapsedTimer timer;
    timer.start();
    store.ImportCancel2();
    BackgroundWorker::waitForRunningWork(std::chrono::minutes(5));
    stopMs = timer.nsecsElapsed() / 1e6;
}

} // namespace

void runStoreBenchmark(const QString& path, int rowCount) {
    printFigure("N", rowCount, "rows");
    warmPageCache(path);

    // Resident size over five searches, each store replaced by the next as the main window
    // does it; measured first, before anything else has grown the heap. Replacing a store
    // must not hold up the caller either.
    std::unique_ptr<DbMNG> store;
    double rss1 = 0, rss5 = 0, oursBest = 1e300, releaseWorst = 0, freeWorst = 0;
    int reports = 0;
    for (int round = 1; round <= 5; ++round) {
        QElapsedTimer release;
        release.start();
        store.reset();
        releaseWorst = std::max(releaseWorst, ms(release));
        // The rows are freed on the store thread before its next query; that is timed apart.
        waitForStoreThread();
        freeWorst = std::max(freeWorst, ms(release));
        double elapsed = 0;
        reports = 0;
        store = search(path, elapsed, &reports);
        oursBest = std::min(oursBest, elapsed);
        if (round == 1)
            rss1 = residentBytes();
        if (round == 5)
            rss5 = residentBytes();
    }
    const qsizetype rows = qsizetype(store->getList().size());

    // The store's heap for one result, from an empty start.
    store.reset();
    waitForStoreThread();
    double ignored = 0;
    const size_t heapBefore = heapInUse();
    store = search(path, ignored);
    const size_t heapBytes = heapInUse() - heapBefore;

    // Header sorts, the total and the summary over that result.
    const std::vector<DBRecord>& list = store->getList();
    const double titleSortMs = bestOf(kRounds, [&] { orderRows(list, 1, RowCompare::Collated, false); });
    const double totalSortMs = bestOf(kRounds, [&] { orderRows(list, 6, RowCompare::Number, true); });
    const double timeSortMs =
        bestOf(kRounds, [&] { orderRows(list, kEndTimeColumn, RowCompare::Bytes, false); });
    AmountSum sum;
    const double totalsMs = bestOf(kRounds, [&] { sum = sumAmounts(list, 6); });
    const double summaryMs = bestOf(kRounds, [&] { SpendingSummary::of(store->getColList(), list); });
    // What a sort leaves behind besides its permutation (its keys are gone once it ends).
    const size_t heapBeforeSort = heapInUse();
    std::optional<Permutation> kept = orderRows(list, 1, RowCompare::Collated, false);
    const double retainedBytes = double(heapInUse()) - double(heapBeforeSort);
    kept.reset();
    store.reset();

    // The floors, on a long-lived thread of their own as the store's queries run: from the
    // second round on, its heap is as warm as the store thread's.
    double scanBest = 1e300, sortBest = 1e300, shellBest = 1e300;
    size_t textBytes = 0;
    TaskThread floorThread;
    for (int round = 0; round < kRounds; ++round) {
        FloorTimes t;
        std::atomic<bool> done{false};
        floorThread.post([&] {
            t = floorTimes(path);
            done = true;
        });
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scanBest = std::min(scanBest, t.scanMs);
        sortBest = std::min(sortBest, t.sortMs);
        textBytes = t.textBytes;
        const double shell = shellMilliseconds(path);
        shellBest = shell < 0 ? -1 : std::min(shellBest, shell);
    }
    const double floorMs = scanBest + sortBest;

    printFigure("query_rows", double(rows), "rows");
    printFigure("query_time", oursBest, "ms");
    printFigure("query_scan_time", scanBest, "ms");
    printFigure("query_index_sort_time", sortBest, "ms");
    printFigure("query_floor_time", floorMs, "ms");
    printFigure("query_ratio", oursBest / floorMs, "x");
    if (shellBest > 0) {
        printFigure("query_shell_time", shellBest, "ms");
        printFigure("shell_ratio", oursBest / shellBest, "x");
    } else {
        std::printf("query_shell_time = unavailable\n");
    }
    // Discarding the last result: what the caller waits, and its freeing on the store thread.
    printFigure("store_release_time", releaseWorst, "ms");
    printFigure("store_free_time", freeWorst, "ms");
    printFigure("progress_reports", reports, "count");
    const double reportMs = progressReportsMilliseconds(reports);
    printFigure("progress_reports_time", reportMs, "ms");
    printFigure("progress_reports_share", 100.0 * reportMs / oursBest, "%");
    printFigure("result_text_utf8_size", double(textBytes) / (1024.0 * 1024.0), "MiB");
    printFigure("result_memory", double(heapBytes) / (1024.0 * 1024.0), "MiB");
    printFigure("memory_ratio", double(heapBytes) / double(textBytes), "x");
    printFigure("rss_after_1", rss1 / (1024.0 * 1024.0), "MiB");
    printFigure("rss_after_5", rss5 / (1024.0 * 1024.0), "MiB");
    printFigure("rss_ratio", rss1 > 0 ? rss5 / rss1 : 0.0, "x");
    printFigure("sort_title_time", titleSortMs, "ms");
    printFigure("sort_total_time", totalSortMs, "ms");
    printFigure("sort_end_time_time", timeSortMs, "ms");
    printFigure("sort_retained_memory", retainedBytes / double(std::max<qsizetype>(rows, 1)), "bytes/row");
    printFigure("totals_time", totalsMs, "ms");
    printFigure("totals_unreadable", double(sum.unreadable), "count");
    printFigure("summary_data_time", summaryMs, "ms");
    double firstRowsMs = 0, stopMs = 0;
    sortedSearchMilliseconds(path, firstRowsMs, stopMs);
    printFigure("sorted_search_first_rows_time", firstRowsMs, "ms");
    printFigure("sorted_search_stop_time", stopMs, "ms");
}
