/*
 * Measures the CSV import against the sqlite3 shell, both reading one export of the register at
 * dbPath. The parent writes that CSV, then in each round gives each side a new empty register and
 * deletes it afterwards. Our side runs as a child process that enters at runImportChild and hands
 * its figures back as printed lines, so the names printed there must match the ones looked up in
 * runImportBenchmark. A separate step times the encoding scan alone on files made of one very long
 * line.
 */
#include "import_benchmark.h"

#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvEncodingScan.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "paired_rounds.h"
#include "store/DbMNG.h"
#include "store/SqliteHandle.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int kRounds = 3;

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// An empty register with the record table and its indexes, as both imports start from.
bool makeEmptyRegister(const QString& path) {
    // A register left by an earlier round would still hold its rows, and an import that skips
    // duplicates would then add none.
    QFile::remove(path);
    SqliteConnection db(path);
    if (!db.opened())
        return false;
    DbMNG::createRecordTable(db);
    return true;
}

} // namespace

// One timer runs through both steps, so child_import_time includes child_read_time: a read of 300
// ms and a write of 200 ms print 300 and 500. Errors go to stderr, which leaves stdout to the
// figures that the parent parses.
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
    // Only rows really added count. The parent compares this with the register's row count, so a
    // row skipped as a duplicate makes the run fail.
    printFigure("child_rows", double(counts.added), "rows");
    printFigure("child_peak_rss", peakResidentBytes(), "bytes");
    return 0;
}

bool writeRegisterCsv(const QString& dbPath, const QString& csvPath) {
    // The export of the whole register, as a user would have written it.
    DbMNG store;
    store.setDbFilePath(dbPath);
    store.setCommand({QStringLiteral("select * from GAVELO"), {}});
    if (!store.searchDB()) {
        std::fprintf(stderr, "import benchmark: query failed\n");
        return false;
    }
    CsvExport csv;
    if (!csv.write(csvPath, store.getColList(), store.getList(), store.getColNum())) {
        std::fprintf(stderr, "import benchmark: export failed: %s\n", qPrintable(csv.errorString()));
        return false;
    }
    return true;
}

// The encoding scan over one line without a single byte to cut a piece after (kana throughout),
// of 4, 8 and 16 MiB: the time grows with the length, not with its square; past the longest
// line that is read (a 64 MiB one) the scan stops there.
void longLineScanFigures(const QDir& dir) {
    const QString path = dir.filePath(QStringLiteral("long-line.csv"));
    const CodePage932Decoder cp932;
    // Never set, so the scan is not cancelled and runs until it ends by itself.
    const std::atomic<bool> stop = false;
    for (const int mib : {4, 8, 16, 64}) {
        {
            // The inner scope closes the file at its end, which flushes the last buffered bytes
            // before the scan opens the same path.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return;
            const QByteArray kana = QByteArray("\xEF\xBD\xB1").repeated(1 << 20);
            file.write("h\r\n");
            // Writes whole blocks of 3 MiB (3 bytes x 2^20) until at least mib MiB are out, so 4
            // gives a line of 6 MiB, 8 gives 9, 16 gives 18 and 64 gives 66.
            for (qint64 written = 0; written < qint64(mib) << 20; written += kana.size())
                file.write(kana);
            file.write("\r\n");
        }
        QElapsedTimer timer;
        timer.start();
        const CsvEncodingScan scan = CsvEncodingScan::run(path, 0, cp932, stop, {1, qint64(1) << 40});
        const QByteArray name = "import_scan_long_line_" + QByteArray::number(mib) + "mib_time";
        printFigure(name.constData(), msSince(timer), "ms");
        if (mib == 64 && !scan.tooLongLine)
            std::fprintf(stderr, "import benchmark: the 64 MiB line was not stopped at\n");
    }
    QFile::remove(path);
}

void runImportBenchmark(const QString& dbPath, const QString& folder, int rowCount) {
    const QDir dir(folder);
    longLineScanFigures(dir);
    const QString csvPath = dir.filePath(QStringLiteral("register.csv"));
    if (!writeRegisterCsv(dbPath, csvPath))
        return;
    printFigure("import_csv_size", double(QFileInfo(csvPath).size()) / (1024.0 * 1024.0), "MB");

    const QString ours = dir.filePath(QStringLiteral("imported.gvb"));
    const QString theirs = dir.filePath(QStringLiteral("shell-imported.gvb"));
    std::vector<double> readTimes, peaks;
    // Set when a child fails or its row count is off; a single such round discards the results of
    // the whole comparison.
    bool failed = false;
    const PairedRounds::Run runOurs = [&]() -> double {
        if (!makeEmptyRegister(ours))
            return -1;
        // Being a fresh process, the child reports a peak resident size that holds nothing of the
        // parent's own search and export above.
        const std::map<std::string, double> figures =
            PairedRounds::childFigures(QStringLiteral("import"), {csvPath, ours});
        QFile::remove(ours);
        // A failed child returns an empty map, so the missing child_rows is tested first; at()
        // would throw on it.
        if (!figures.count("child_rows") || figures.at("child_rows") != rowCount) {
            failed = true;
            return -1;
        }
        readTimes.push_back(figures.at("child_read_time"));
        peaks.push_back(figures.at("child_peak_rss"));
        return figures.at("child_import_time");
    };
    const PairedRounds::Run runShell = [&]() -> double {
        if (!makeEmptyRegister(theirs))
            return -1;
        // Negative when sqlite3 is not installed or fails. That does not set failed, so our own
        // figures are still printed.
        const double ms = PairedRounds::processMilliseconds(
            QStringLiteral("sqlite3"),
            {theirs, QStringLiteral(".import --csv --skip 1 \"%1\" GAVELO").arg(csvPath)});
        QFile::remove(theirs);
        return ms;
    };
    const std::vector<std::vector<double>> times = PairedRounds::alternate(kRounds, {runOurs, runShell});
    if (failed || readTimes.empty()) {
        std::fprintf(stderr, "import benchmark: the import failed\n");
        return;
    }
    printFigure("import_rows", rowCount, "rows");
    printFigure("import_read_time", PairedRounds::median(readTimes), "ms");
    printFigure("import_time", PairedRounds::median(times[0]), "ms");
    // The peak is the highest of the rounds, while the times are medians.
    printFigure("import_peak_rss", *std::max_element(peaks.begin(), peaks.end()) / (1024.0 * 1024.0), "MB");
    const std::vector<double> ratios = PairedRounds::ratios(times[0], times[1]);
    // Empty when no round has a time for both sides, as without sqlite3; the shell's lines are
    // then left out.
    if (!ratios.empty()) {
        printFigure("import_shell_time", PairedRounds::median(times[1]), "ms");
        printFigure("import_shell_ratio_min", PairedRounds::least(ratios), "x");
        printFigure("import_shell_ratio_median", PairedRounds::median(ratios), "x");
    }
}
