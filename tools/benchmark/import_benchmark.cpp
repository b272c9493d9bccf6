#include "import_benchmark.h"

#include "CsvExport.h"
#include "CsvImport.h"
#include "DbMNG.h"
#include "SqliteHandle.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRounds = 3;

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// An empty register with the record table and its indexes, as both imports start from.
bool makeEmptyRegister(const QString& path) {
    QFile::remove(path);
    SqliteConnection db(path);
    if (!db.opened())
        return false;
    DbMNG::createRecordTable(db);
    return true;
}

// Runs a process to its end; its wall time in ms, negative when it failed.
double timedRun(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    const double ms = msSince(timer);
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

double figureOf(const QByteArray& output, const char* name) {
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(QByteArray(name) + " = "))
            return line.split(' ').value(2).toDouble();
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int runImportChild(const QString& csvPath, const QString& dbPath) {
    QElapsedTimer timer;
    timer.start();
    CsvImportPlan plan;
    if (WorkResult r = CsvImport::read(csvPath, dbPath, nullptr, plan); !r.isDone()) {
        std::fprintf(stderr, "import read failed: %s\n", qPrintable(r.message));
        return 1;
    }
    const double readMs = msSince(timer);
    CsvImportCounts counts;
    if (WorkResult r = CsvImport::write(dbPath, plan, CsvImport::Duplicates::Skip, nullptr, counts);
        !r.isDone()) {
        std::fprintf(stderr, "import write failed: %s\n", qPrintable(r.message));
        return 1;
    }
    printFigure("child_read_time", readMs, "ms");
    printFigure("child_import_time", msSince(timer), "ms");
    printFigure("child_rows", double(counts.added), "rows");
    printFigure("child_peak_rss", peakResidentBytes(), "bytes");
    return 0;
}

void runImportBenchmark(const QString& dbPath, const QString& folder, int rowCount) {
    const QDir dir(folder);
    const QString csvPath = dir.filePath(QStringLiteral("register.csv"));
    {
        // The export of the whole register, as a user would have written it.
        DbMNG store;
        store.setDbFilePath(dbPath);
        store.setCommand({QStringLiteral("select * from GAVELO"), {}});
        if (!store.searchDB()) {
            std::fprintf(stderr, "import benchmark: query failed\n");
            return;
        }
        CsvExport csv;
        if (!csv.write(csvPath, store.getColList(), store.getList(), store.getColNum())) {
            std::fprintf(stderr, "import benchmark: export failed: %s\n", qPrintable(csv.errorString()));
            return;
        }
    }
    printFigure("import_csv_size", double(QFileInfo(csvPath).size()) / (1024.0 * 1024.0), "MB");

    const QString ours = dir.filePath(QStringLiteral("imported.gvb"));
    const QString theirs = dir.filePath(QStringLiteral("shell-imported.gvb"));
    const bool haveShell = !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
    std::vector<double> ourTimes, shellTimes, ratios, readTimes, peaks;
    for (int round = 0; round < kRounds; ++round) {
        double ourMs = -1, shellMs = -1;
        auto runOurs = [&] {
            if (!makeEmptyRegister(ours))
                return;
            QByteArray output;
            if (timedRun(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--import-child"), csvPath, ours}, &output) < 0)
                return;
            if (figureOf(output, "child_rows") != rowCount) {
                std::fprintf(stderr, "import benchmark: %s", output.constData());
                return;
            }
            ourMs = figureOf(output, "child_import_time");
            readTimes.push_back(figureOf(output, "child_read_time"));
            peaks.push_back(figureOf(output, "child_peak_rss"));
            QFile::remove(ours);
        };
        auto runShell = [&] {
            if (!haveShell || !makeEmptyRegister(theirs))
                return;
            shellMs = timedRun(QStringLiteral("sqlite3"),
                               {theirs, QStringLiteral(".import --csv --skip 1 \"%1\" GAVELO").arg(csvPath)});
            QFile::remove(theirs);
        };
        // Alternating which goes first, so that neither always meets a warmer page cache.
        if (round % 2 == 0) {
            runOurs();
            runShell();
        } else {
            runShell();
            runOurs();
        }
        if (ourMs < 0)
            return;
        ourTimes.push_back(ourMs);
        if (shellMs > 0) {
            shellTimes.push_back(shellMs);
            ratios.push_back(ourMs / shellMs);
        }
    }
    printFigure("import_rows", rowCount, "rows");
    printFigure("import_read_time", median(readTimes), "ms");
    printFigure("import_time", median(ourTimes), "ms");
    printFigure("import_peak_rss", *std::max_element(peaks.begin(), peaks.end()) / (1024.0 * 1024.0), "MB");
    if (!ratios.empty()) {
        printFigure("import_shell_time", median(shellTimes), "ms");
        printFigure("import_shell_ratio_min", *std::min_element(ratios.begin(), ratios.end()), "x");
        printFigure("import_shell_ratio_median", median(ratios), "x");
    }
}
