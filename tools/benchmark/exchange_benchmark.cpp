/*
 * Times the backup and restore of a register, and in the full run the CSV import before them,
 * against command-line tools doing the same work. Each contender is a lambda that returns its
 * milliseconds, or a negative number when it failed, and printPaired has the two run by turns. The
 * backup rounds must come before the restore rounds, because both restores unpack the archive that
 * our last backup left in the folder. The working files lie in a temporary folder that is removed
 * when the run ends.
 */
#include "exchange_benchmark.h"

#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "import_benchmark.h"
#include "paired_rounds.h"
#include "synthetic_register.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// Runs a shell line (the anchors' commands), its output thrown away; its time in ms, negative
// when it fails.
double shellMs(const QString& line) {
    // The line goes through sh so that && can chain several tools; the time covers the whole
    // chain, and one failing step makes it negative.
    return PairedRounds::processMilliseconds(QStringLiteral("sh"), {QStringLiteral("-c"), line});
}

QString quoted(const QString& path) {
    // Within single quotes the shell takes every character literally but the quote itself, so each
    // quote closes the string, adds an escaped quote and opens it again: it's.gvb becomes
    // 'it'\''s.gvb'.
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// Ours against the anchor in alternating rounds: both times and the per-round ratio, each as
// median and least. False when a run failed.
bool printPaired(const char* name, int rounds, const PairedRounds::Run& ours,
                 const PairedRounds::Run& anchor) {
    const std::vector<std::vector<double>> times = PairedRounds::alternate(rounds, {ours, anchor});
    const std::vector<double> ratios = PairedRounds::ratios(times[0], times[1]);
    // A round with a negative time gives no ratio, so 4 ratios from 5 rounds mean that a run
    // failed; nothing is printed then.
    if (int(ratios.size()) != rounds)
        return false;
    const QByteArray n(name);
    PairedRounds::printMedianAndLeast((n + "_time").constData(), times[0], "ms");
    PairedRounds::printMedianAndLeast((n + "_anchor_time").constData(), times[1], "ms");
    PairedRounds::printMedianAndLeast((n + "_ratio").constData(), ratios, "x");
    return true;
}

// Looked up ahead of the rounds because shellMs only starts sh: a missing tool would otherwise
// show up as a failed run without its name.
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
    // A register of 1,000,000 rows gets 3 pairs, one of 100,000 gets 5, which bounds the total
    // time on large registers.
    const int rounds = rowCount >= 1000000 ? 3 : 5;
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    const QString anchorCopy = dir.filePath(QStringLiteral("anchor-copy.gvb"));
    const QString anchorArchive = dir.filePath(QStringLiteral("anchor.zip"));

    const auto ourBackup = [&] {
        // The last round's archive is removed before the clock starts, so the deletion is not
        // timed.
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
        // zip adds to an archive that already exists, so the old one has to go for each round to
        // do the same work.
        QFile::remove(anchorArchive);
        // The arg() with three strings fills all places in one pass, so a path that itself
        // contains %2 is not expanded again. -j stores the copy without its folders.
        return shellMs(QStringLiteral("sqlite3 %1 \".backup %2\" && zip -1 -q -j %3 %2 && unzip -tq %3")
                           .arg(quoted(dbPath), quoted(anchorCopy), quoted(anchorArchive)));
    };
    printFigure("backup_rounds", rounds, "pairs");
    if (!printPaired("backup", rounds, ourBackup, anchorBackup))
        return fail("backup rounds", WorkResult::error(QStringLiteral("a run failed")));

    // Both lambdas read this number but only the anchor's moves it on. As the order is reversed
    // every other round, ours gets 0, 2, 2 in the first three rounds; the number can repeat
    // because each run removes its folder.
    int round = 0;
    const auto ourRestore = [&] {
        const QString target = dir.filePath(QStringLiteral("restored-%1").arg(round));
        QDir().mkpath(target);
        QElapsedTimer timer;
        timer.start();
        RestorePlan plan;
        // Inspecting fills the plan that extract works from, so both steps count as the restore,
        // and a failed inspection skips the second.
        WorkResult r = RegisterRestore::inspect(archive, target, plan);
        if (r.isDone())
            r = RegisterRestore::extract(plan, false, nullptr);
        // Read before the folder is removed, so that the cleanup is not part of the figure; the
        // removal also precedes the check, so a failed restore leaves no folder either.
        const double elapsed = msSince(timer);
        QDir(target).removeRecursively();
        if (!r.isDone()) {
            fail("restore", r);
            return -1.0;
        }
        return elapsed;
    };
    const auto anchorRestore = [&] {
        const QString target = dir.filePath(QStringLiteral("unzipped-%1").arg(round++));
        // The shell joins the two quoted pieces around the slash into one path. The check opens
        // the database at the top of the unpacked folder, under the file name of dbPath.
        const double elapsed =
            shellMs(QStringLiteral("unzip -q %1 -d %2 && sqlite3 %2/%3 \"PRAGMA integrity_check\"")
                        .arg(quoted(archive), quoted(target), quoted(QFileInfo(dbPath).fileName())));
        QDir(target).removeRecursively();
        return elapsed;
    };
    if (!printPaired("restore", rounds, ourRestore, anchorRestore))
        return fail("restore rounds", WorkResult::error(QStringLiteral("a run failed")));

    const double mb = 1024.0 * 1024.0;
    printFigure("backup_database_size", double(QFileInfo(dbPath).size()) / mb, "MB");
    printFigure("backup_archive_size", double(QFileInfo(archive).size()) / mb, "MB");
    return true;
}
} // namespace

void runExchangeBenchmark(int rowCount) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString dbPath = dir.filePath(QStringLiteral("exchange_bench.gvb"));
    buildSyntheticRegister(dbPath, rowCount);
    runImportBenchmark(dbPath, tmp.path(), rowCount);
    backupFigures(dbPath, dir, rowCount);
}

void runBackupBenchmark(const QString& dbPath, int rowCount) {
    QTemporaryDir tmp;
    backupFigures(dbPath, QDir(tmp.path()), rowCount);
}
