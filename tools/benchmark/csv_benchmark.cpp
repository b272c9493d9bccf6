#include "csv_benchmark.h"

#include "CsvExport.h"
#include "DbMNG.h"
#include "synthetic_register.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRounds = 3;

double megabytes(const QString& path) {
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The peer: the sqlite3 shell writes CSV (quoting only where needed), iconv turns it into CP932.
// Milliseconds, or a negative value when the pipeline could not run.
double runPipeline(const QString& dbPath, const QString& outPath) {
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    // The paths are our own temporary ones; they travel as arguments, not inside the script.
    shell.setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("sqlite3 -csv -header \"$1\" 'select * from GAVELO order by ENDTIME desc' | "
                        "iconv -c -f UTF-8 -t CP932 > \"$2\""),
         QStringLiteral("csv_benchmark"), dbPath, outPath});
    QElapsedTimer timer;
    timer.start();
    shell.start();
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "csv pipeline failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

void runCsvBenchmark(const QString& dbPath, int rowCount) {
    QTemporaryDir dir;
    const QString oursPath = dir.filePath(QStringLiteral("ours.csv"));
    const QString peerPath = dir.filePath(QStringLiteral("peer.csv"));

    double queryBest = 1e300, exportBest = 1e300, totalBest = 1e300, peerBest = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        DbMNG store;
        store.setDbFilePath(dbPath);
        // The search form's command: the rows in file order, put in end-time order in memory.
        store.setCommand({QStringLiteral("SELECT rowid,* FROM GAVELO"),
                          {},
                          RowOrder{QStringLiteral("ENDTIME"), true, RowCompare::Bytes}});
        if (!store.searchDB()) {
            std::fprintf(stderr, "csv benchmark: query failed\n");
            return;
        }
        const double queried = double(timer.nsecsElapsed()) / 1e6;
        CsvExport csv;
        csv.setRowOrder(store.getOrder());
        if (!csv.write(oursPath, store.getColList(), store.getList(), store.getColNum())) {
            std::fprintf(stderr, "csv benchmark: export failed: %s\n", qPrintable(csv.errorString()));
            return;
        }
        const double total = double(timer.nsecsElapsed()) / 1e6;
        queryBest = std::min(queryBest, queried);
        exportBest = std::min(exportBest, total - queried);
        totalBest = std::min(totalBest, total);
    }
    const bool havePeer = !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty() &&
                          !QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty();
    for (int round = 0; havePeer && round < kRounds; ++round) {
        const double ms = runPipeline(dbPath, peerPath);
        if (ms < 0) {
            peerBest = -1;
            break;
        }
        peerBest = std::min(peerBest, ms);
    }

    printFigure("csv_rows", rowCount, "rows");
    printFigure("csv_query_time", queryBest, "ms");
    printFigure("csv_write_time", exportBest, "ms");
    printFigure("csv_time", totalBest, "ms");
    printFigure("csv_file_size", megabytes(oursPath), "MB");
    printFigure("csv_throughput", megabytes(oursPath) / (exportBest / 1000.0), "MB/s");
    if (!havePeer || peerBest < 0) {
        std::printf("csv_pipeline = unavailable\n");
        return;
    }
    printFigure("csv_pipeline_time", peerBest, "ms");
    printFigure("csv_pipeline_file_size", megabytes(peerPath), "MB");
    // Both from the database file to a CP932 file in the same order: our search plus export
    // over the pipeline's query plus conversion. (The export alone has no counterpart in the
    // pipeline, so it is given as a time only.)
    printFigure("csv_ratio", totalBest / peerBest, "x");
}
