#include "store_benchmark.h"

#include "DbMNG.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#if defined(__GLIBC__)
#include <algorithm>
#include <chrono>
#include <malloc.h>
#endif
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The search form's whole-table query: every row with its rowid.
const Command kWholeTable{QStringLiteral("SELECT rowid,* FROM GAVELO ORDER BY ENDTIME DESC"), {}};
// The floor reads the same rows without the rowid: the 22 texts alone.
const QString kFloorStatement = QStringLiteral("SELECT * FROM GAVELO ORDER BY ENDTIME DESC");

size_t heapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// The floor: the same statement, each row's 22 texts copied into one block of its own (the
// least a result that keeps its rows can do).
double floorMilliseconds(const QString& path, size_t& textBytes) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = kFloorStatement.toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    std::vector<std::string> rows;
    const int columns = sqlite3_column_count(stmt);
    std::vector<const char*> texts(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    textBytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        size_t total = 0;
        for (int i = 0; i < columns; ++i) {
            texts[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            lengths[size_t(i)] = sqlite3_column_bytes(stmt, i);
            total += size_t(lengths[size_t(i)]);
        }
        std::string& row = rows.emplace_back();
        row.reserve(total);
        for (int i = 0; i < columns; ++i)
            if (texts[size_t(i)])
                row.append(texts[size_t(i)], size_t(lengths[size_t(i)]));
        textBytes += total;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

double storeMilliseconds(const QString& path, bool background, size_t& heapBytes, int& reports,
                         qsizetype& rows) {
    const size_t before = heapInUse();
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand(kWholeTable);
    QElapsedTimer timer;
    timer.start();
    if (background) {
        bool finished = false;
        store.setImportProgressChanged2([&](int) { ++reports; });
        store.setImportRunWorkerCompleted2([&](const WorkResult&) { finished = true; });
        store.Import2();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        store.searchDB();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    heapBytes = heapInUse() - before;
    rows = qsizetype(store.getList().size());
    return ms;
}

// What posting that many progress reports costs the worker, measured on its own.
double progressReportsMilliseconds(int reports) {
    double ms = 0;
    bool finished = false;
    BackgroundWorker worker([&](WorkerContext& ctx) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reports; ++i)
            ctx.reportProgress(i);
        ms = timer.nsecsElapsed() / 1e6;
        return WorkResult::done();
    });
    QObject::connect(&worker, &BackgroundWorker::runWorkerCompleted,
                     [&](const WorkResult&) { finished = true; });
    worker.runWorkerAsync();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ms;
}

// The search form's query sorts the whole table before its first row. Milliseconds until its
// first progress report (200 rows), and from a cancel during the sort until its work has ended.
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
    size_t textBytes = 0;
    // Warm the page cache first so that both sides read from memory.
    floorMilliseconds(path, textBytes);

    double floorBest = 1e300, oursBest = 1e300, syncBest = 1e300;
    size_t heapBytes = 0;
    int reports = 0;
    qsizetype rows = 0;
    for (int round = 0; round < 3; ++round) {
        // The floor runs on a fresh thread too, as the background query does, so that both
        // start from the same (cold) per-thread heap.
        double floorMs = 0;
        std::thread([&] { floorMs = floorMilliseconds(path, textBytes); }).join();
        floorBest = std::min(floorBest, floorMs);
        reports = 0;
        oursBest = std::min(oursBest, storeMilliseconds(path, true, heapBytes, reports, rows));
        size_t ignored = 0;
        int none = 0;
        qsizetype r2 = 0;
        syncBest = std::min(syncBest, storeMilliseconds(path, false, ignored, none, r2));
    }
    printFigure("query_rows", double(rows), "rows");
    printFigure("query_time", oursBest, "ms");
    printFigure("query_floor_time", floorBest, "ms");
    printFigure("query_ratio", oursBest / floorBest, "x");
    printFigure("query_sync_time", syncBest, "ms");
    printFigure("progress_reports", reports, "count");
    printFigure("background_over_sync_ratio", oursBest / syncBest, "x");
    const double reportMs = progressReportsMilliseconds(reports);
    printFigure("progress_reports_time", reportMs, "ms");
    printFigure("progress_reports_share", 100.0 * reportMs / oursBest, "%");
    printFigure("result_text_utf8_size", double(textBytes) / (1024.0 * 1024.0), "MiB");
    printFigure("result_memory", double(heapBytes) / (1024.0 * 1024.0), "MiB");
    printFigure("memory_ratio", double(heapBytes) / double(textBytes), "x");
    double firstRowsMs = 0, stopMs = 0;
    sortedSearchMilliseconds(path, firstRowsMs, stopMs);
    printFigure("sorted_search_first_rows_time", firstRowsMs, "ms");
    printFigure("sorted_search_stop_time", stopMs, "ms");
}
