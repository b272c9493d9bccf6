#include "store_benchmark.h"

#include "child_runs.h"
#include "paired_rounds.h"
#include "platform/TaskThread.h"
#include "store/DbMNG.h"
#include "store/PartedSearch.h"
#include "summary/SpendingSummary.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kProgressRounds = 9;

// What the database would be asked for if it sorted the rows itself.
const char* const kSortedSql = "select * from GAVELO order by ENDTIME desc";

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

// One background search through a store of its own, as the main window runs it.
std::unique_ptr<DbMNG> search(const QString& path, double& elapsedMs, int* reports = nullptr) {
    auto store = std::make_unique<DbMNG>();
    store->setDbFilePath(path);
    store->setCommand(wholeTableSearch());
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

// The same search on the store thread without a worker: no progress reports, no cancellation.
double quietSearchMilliseconds(const QString& path) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand(wholeTableSearch());
    double elapsed = 0;
    std::atomic<bool> done{false};
    TaskThread::storeThread().post([&] {
        QElapsedTimer timer;
        timer.start();
        store.searchDB();
        elapsed = ms(timer);
        done = true;
    });
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return elapsed;
}

// A figure that a child printed, negative when it did not print it.
double figureOf(const std::map<std::string, double>& figures, const char* name) {
    const auto it = figures.find(name);
    return it == figures.end() ? -1 : it->second;
}

// The first search of a fresh process against its anchors, each in a fresh process too, in
// alternating rounds: the sqlite3 shell sorting the table itself, the floor (a bare scan keeping
// the rows plus the store's own sort), the bare decode loop with plain reads and through a
// memory map, and that loop on as many threads as the store reads with (the parallel decode
// limit). The shell's ratio is of whole processes on both sides, every other of the times each
// process measures itself.
// Returns the bytes of the rows' texts.
double firstSearchFigures(const QString& path, int rowCount) {
    const int rounds = rowCount >= 500000 ? 5 : 7;
    const unsigned threads = ReadSplit::forThisMachine().threads;
    std::vector<double> processes, scans, sorts, heaps, rss, reports;
    double textBytes = 0;
    const std::vector<PairedRounds::Run> contenders = {
        [&] {
            double process = -1;
            const auto f = PairedRounds::childFigures(QStringLiteral("search"), {path}, &process);
            processes.push_back(process);
            heaps.push_back(figureOf(f, "search_heap"));
            rss.push_back(figureOf(f, "search_rss"));
            reports.push_back(figureOf(f, "progress_reports"));
            return figureOf(f, "search_time");
        },
        [&] {
            return PairedRounds::processMilliseconds(QStringLiteral("sqlite3"),
                                                     {path, QString::fromLatin1(kSortedSql)});
        },
        [&] {
            const auto f = PairedRounds::childFigures(QStringLiteral("floor"), {path});
            const double scan = figureOf(f, "scan_time"), sort = figureOf(f, "sort_time");
            scans.push_back(scan);
            sorts.push_back(sort);
            return scan < 0 || sort < 0 ? -1 : scan + sort;
        },
        [&] {
            const auto f = PairedRounds::childFigures(QStringLiteral("decode"), {path});
            textBytes = figureOf(f, "decode_bytes");
            return figureOf(f, "decode_time");
        },
        [&] {
            const auto f = PairedRounds::childFigures(QStringLiteral("decode-map"), {path});
            return figureOf(f, "decode_time");
        },
        [&] {
            const auto f = PairedRounds::childFigures(QStringLiteral("parallel-decode"),
                                                      {path, QString::number(threads)});
            return figureOf(f, "parallel_decode_time");
        },
        [&] {
            const auto f =
                PairedRounds::childFigures(QStringLiteral("parallel-keep"), {path, QString::number(threads)});
            return figureOf(f, "parallel_decode_time");
        },
    };
    const std::vector<std::vector<double>> times = PairedRounds::alternate(rounds, contenders);
    const std::vector<double>&ours = times[0], &shell = times[1], &floor = times[2], &decode = times[3],
          &decodeMap = times[4], &parallel = times[5], &parallelKeep = times[6];

    printFigure("first_search_rounds", rounds, "rounds");
    printFigure("search_threads", threads, "threads");
    PairedRounds::printMedianAndLeast("query_time", ours, "ms");
    PairedRounds::printMedianAndLeast("query_process_time", processes, "ms");
    PairedRounds::printMedianAndLeast("query_shell_time", shell, "ms");
    PairedRounds::printMedianAndLeast("shell_ratio", PairedRounds::ratios(processes, shell), "x");
    PairedRounds::printMedianAndLeast("query_scan_time", scans, "ms");
    PairedRounds::printMedianAndLeast("query_program_sort_time", sorts, "ms");
    PairedRounds::printMedianAndLeast("query_floor_time", floor, "ms");
    PairedRounds::printMedianAndLeast("query_ratio", PairedRounds::ratios(ours, floor), "x");
    PairedRounds::printMedianAndLeast("decode_loop_time", decode, "ms");
    PairedRounds::printMedianAndLeast("decode_ratio", PairedRounds::ratios(ours, decode), "x");
    PairedRounds::printMedianAndLeast("decode_loop_map_time", decodeMap, "ms");
    PairedRounds::printMedianAndLeast("decode_map_ratio", PairedRounds::ratios(ours, decodeMap), "x");
    PairedRounds::printMedianAndLeast("parallel_decode_time", parallel, "ms");
    PairedRounds::printMedianAndLeast("parallel_decode_ratio", PairedRounds::ratios(ours, parallel), "x");
    PairedRounds::printMedianAndLeast("parallel_keep_time", parallelKeep, "ms");
    PairedRounds::printMedianAndLeast("parallel_keep_ratio", PairedRounds::ratios(ours, parallelKeep), "x");
    printFigure("first_search_progress_reports", PairedRounds::median(reports), "count");

    const double heap = PairedRounds::median(heaps);
    printFigure("result_text_utf8_size", textBytes / (1024.0 * 1024.0), "MiB");
    printFigure("result_memory", heap / (1024.0 * 1024.0), "MiB");
    printFigure("memory_ratio", textBytes > 0 ? heap / textBytes : 0.0, "x");
    printFigure("first_search_rss", PairedRounds::median(rss) / (1024.0 * 1024.0), "MiB");
    return textBytes;
}

} // namespace

void runStoreBenchmark(const QString& path, int rowCount) {
    printFigure("N", rowCount, "rows");
    warmPageCache(path);
    const double textBytes = firstSearchFigures(path, rowCount);

    // Repeat searches in this process, each store replaced by the next as the main window does
    // it: the resident size after the first and the fifth, and what replacing a store costs
    // the caller and the store thread.
    std::unique_ptr<DbMNG> store;
    double rss1 = 0, rss5 = 0, rssMost = 0, releaseWorst = 0, freeWorst = 0;
    const double rssBefore = residentBytes();
    // The peak resident size starts again from here (Linux: "5" to clear_refs resets it).
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
    }
    std::vector<double> repeats;
    for (int round = 1; round <= 5; ++round) {
        QElapsedTimer release;
        release.start();
        store.reset();
        releaseWorst = std::max(releaseWorst, ms(release));
        // The rows are freed on the store thread before its next query; that is timed apart.
        waitForStoreThread();
        freeWorst = std::max(freeWorst, ms(release));
        double elapsed = 0;
        store = search(path, elapsed);
        if (round > 1)
            repeats.push_back(elapsed);
        rssMost = std::max(rssMost, residentBytes());
        if (round == 1)
            rss1 = residentBytes();
        if (round == 5)
            rss5 = residentBytes();
    }
    const qsizetype rows = qsizetype(store->getList().size());
    printFigure("query_rows", double(rows), "rows");
    PairedRounds::printMedianAndLeast("query_repeat_time", repeats, "ms");
    printFigure("rss_after_1", rss1 / (1024.0 * 1024.0), "MiB");
    printFigure("rss_after_5", rss5 / (1024.0 * 1024.0), "MiB");
    printFigure("rss_ratio", rss1 > 0 ? rss5 / rss1 : 0.0, "x");
    // What a result adds to the process at most over the rows' text, one search after another.
    printFigure("rss_searches_ratio", textBytes > 0 ? (rssMost - rssBefore) / textBytes : 0.0, "x");
    // The same at the peak, while a search ran (the old result is freed before the new rows come).
    printFigure("rss_searches_peak_ratio",
                textBytes > 0 ? (peakResidentBytes() - rssBefore) / textBytes : 0.0, "x");
    // Discarding the last result: what the caller waits, and its freeing on the store thread.
    printFigure("store_release_time", releaseWorst, "ms");
    printFigure("store_free_time", freeWorst, "ms");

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
    const double heapBeforeSort = heapInUse();
    std::optional<Permutation> kept = orderRows(list, 1, RowCompare::Collated, false);
    const double retainedBytes = heapInUse() - heapBeforeSort;
    kept.reset();
    store.reset();
    waitForStoreThread();

    // What the progress reports cost the real query: the search through its worker against the
    // same query on the same thread without a worker, in alternating rounds.
    int reports = 0;
    const std::vector<std::vector<double>> progress =
        PairedRounds::alternate(kProgressRounds, {[&] {
                                                      double elapsed = 0;
                                                      reports = 0;
                                                      search(path, elapsed, &reports).reset();
                                                      waitForStoreThread();
                                                      return elapsed;
                                                  },
                                                  [&] {
                                                      const double elapsed = quietSearchMilliseconds(path);
                                                      waitForStoreThread();
                                                      return elapsed;
                                                  }});
    std::vector<double> shares;
    for (double ratio : PairedRounds::ratios(progress[1], progress[0]))
        shares.push_back(100.0 * (1.0 - ratio));
    printFigure("progress_reports", reports, "count");
    // A share may come out below zero where the machine's noise outweighs the reports' cost.
    printFigure("progress_reports_share", PairedRounds::median(shares), "%");
    printFigure("progress_reports_share_min", PairedRounds::least(shares), "%");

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
