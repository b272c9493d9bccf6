#include "exchange_benchmark.h"

#include "CsvExport.h"
#include "CsvImport.h"
#include "DbMNG.h"
#include "RegisterBackup.h"
#include "RegisterRestore.h"
#include "synthetic_register.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

bool fail(const char* what, const WorkResult& r) {
    std::fprintf(stderr, "exchange benchmark: %s failed: %s\n", what, qPrintable(r.message));
    return false;
}

bool importFigures(const QString& dbPath, const QDir& dir, int rowCount) {
    const QString csvPath = dir.filePath(QStringLiteral("register.csv"));
    DbMNG store;
    store.setDbFilePath(dbPath);
    store.setCommand({QStringLiteral("select * from GAVELO"), {}});
    if (!store.searchDB())
        return fail("query", WorkResult::error(QStringLiteral("no rows")));
    CsvExport csv;
    QElapsedTimer timer;
    timer.start();
    if (!csv.write(csvPath, store.getColList(), store.getList(), store.getColNum()))
        return fail("export", WorkResult::error(csv.errorString()));
    const double exportMs = msSince(timer);

    const QString emptyPath = dir.filePath(QStringLiteral("imported.gvb"));
    QFile(emptyPath).open(QIODevice::WriteOnly);
    CsvImportPlan plan;
    timer.restart();
    if (WorkResult r = CsvImport::read(csvPath, emptyPath, nullptr, plan); !r.isDone())
        return fail("import read", r);
    const double readMs = msSince(timer);
    CsvImportCounts counts;
    timer.restart();
    if (WorkResult r = CsvImport::write(emptyPath, plan, CsvImport::Duplicates::Skip, nullptr, counts);
        !r.isDone())
        return fail("import write", r);
    const double writeMs = msSince(timer);
    if (counts.added != rowCount)
        return fail("import count", WorkResult::error(QString::number(counts.added)));

    printFigure("import_rows", counts.added, "rows");
    printFigure("import_read_time", readMs, "ms");
    printFigure("import_write_time", writeMs, "ms");
    printFigure("import_time", readMs + writeMs, "ms");
    // Against the export of the same rows, measured in this run.
    printFigure("import_export_ratio", (readMs + writeMs) / exportMs, "x");
    return true;
}

// Runs a shell line (the anchors' commands), its output thrown away; its time in ms, negative
// when it fails.
double shellMs(const QString& line) {
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return -1;
    return msSince(timer);
}

QString quoted(const QString& path) {
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Ours and the anchor in alternating rounds (each goes first every other round), so that a
// machine that slows down or speeds up meanwhile weighs on both alike. Each round's pair gives
// one ratio; the figures are the medians of both times and of the ratios, and the least ratio.
struct Paired {
    std::vector<double> ours, anchor, ratios;
};

bool pairRounds(int rounds, const std::function<double()>& runOurs, const std::function<double()>& runAnchor,
                Paired& paired) {
    for (int round = 0; round < rounds; ++round) {
        double o = 0, a = 0;
        if (round % 2 == 0) {
            o = runOurs();
            a = runAnchor();
        } else {
            a = runAnchor();
            o = runOurs();
        }
        if (o < 0 || a <= 0)
            return false;
        paired.ours.push_back(o);
        paired.anchor.push_back(a);
        paired.ratios.push_back(o / a);
    }
    return true;
}

void printPaired(const char* name, const Paired& p) {
    const QByteArray n(name);
    printFigure((n + "_time").constData(), median(p.ours), "ms");
    printFigure((n + "_anchor_time").constData(), median(p.anchor), "ms");
    printFigure((n + "_ratio").constData(), median(p.ratios), "x");
    printFigure((n + "_ratio_min").constData(), *std::min_element(p.ratios.begin(), p.ratios.end()), "x");
}

bool anchorsInstalled() {
    for (const char* tool : {"sqlite3", "zip", "unzip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "exchange benchmark: %s is missing, no backup figures\n", tool);
            return false;
        }
    return true;
}

// The backup against what a user would run instead: the shell's online copy, zip at its
// fastest level and zip's own test of the archive; the restore against unzip and the
// shell's integrity check of the unpacked file.
bool backupFigures(const QString& dbPath, const QDir& dir, int rowCount) {
    if (!anchorsInstalled())
        return false;
    const int rounds = rowCount >= 1000000 ? 3 : 5;
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    const QString anchorCopy = dir.filePath(QStringLiteral("anchor-copy.gvb"));
    const QString anchorArchive = dir.filePath(QStringLiteral("anchor.zip"));
    bool failed = false;

    Paired backup;
    const auto ourBackup = [&] {
        QFile::remove(archive);
        QElapsedTimer timer;
        timer.start();
        if (WorkResult r = RegisterBackup::write(dbPath, archive, nullptr); !r.isDone()) {
            fail("backup", r);
            return -1.0;
        }
        return msSince(timer);
    };
    const auto anchorBackup = [&] {
        QFile::remove(anchorCopy);
        QFile::remove(anchorArchive);
        return shellMs(QStringLiteral("sqlite3 %1 \".backup %2\" && zip -1 -q -j %3 %2 && unzip -tq %3")
                           .arg(quoted(dbPath), quoted(anchorCopy), quoted(anchorArchive)));
    };
    if (!pairRounds(rounds, ourBackup, anchorBackup, backup))
        return fail("backup rounds", WorkResult::error(QStringLiteral("a run failed")));

    Paired restore;
    int round = 0;
    const auto ourRestore = [&] {
        const QString target = dir.filePath(QStringLiteral("restored-%1").arg(round));
        QDir().mkpath(target);
        QElapsedTimer timer;
        timer.start();
        RestorePlan plan;
        WorkResult r = RegisterRestore::inspect(archive, target, plan);
        if (r.isDone())
            r = RegisterRestore::extract(plan, false, nullptr);
        const double elapsed = msSince(timer);
        QDir(target).removeRecursively();
        if (!r.isDone()) {
            failed = true;
            fail("restore", r);
            return -1.0;
        }
        return elapsed;
    };
    const auto anchorRestore = [&] {
        const QString target = dir.filePath(QStringLiteral("unzipped-%1").arg(round++));
        const double elapsed =
            shellMs(QStringLiteral("unzip -q %1 -d %2 && sqlite3 %2/%3 \"PRAGMA integrity_check\"")
                        .arg(quoted(archive), quoted(target), quoted(QFileInfo(dbPath).fileName())));
        QDir(target).removeRecursively();
        return elapsed;
    };
    if (!pairRounds(rounds, ourRestore, anchorRestore, restore) || failed)
        return fail("restore rounds", WorkResult::error(QStringLiteral("a run failed")));

    const double mb = 1024.0 * 1024.0;
    printFigure("backup_database_size", double(QFileInfo(dbPath).size()) / mb, "MB");
    printFigure("backup_archive_size", double(QFileInfo(archive).size()) / mb, "MB");
    printFigure("backup_rounds", rounds, "pairs");
    printPaired("backup", backup);
    printPaired("restore", restore);
    return true;
}
} // namespace

void runExchangeBenchmark(int rowCount) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString dbPath = dir.filePath(QStringLiteral("exchange_bench.gvb"));
    buildSyntheticRegister(dbPath, rowCount);
    if (importFigures(dbPath, dir, rowCount))
        backupFigures(dbPath, dir, rowCount);
}

void runBackupBenchmark(const QString& dbPath, int rowCount) {
    QTemporaryDir tmp;
    backupFigures(dbPath, QDir(tmp.path()), rowCount);
}
