#include "exchange_benchmark.h"

#include "RegisterBackup.h"
#include "RegisterRestore.h"
#include "import_benchmark.h"
#include "synthetic_register.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {
double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

bool fail(const char* what, const WorkResult& r) {
    std::fprintf(stderr, "exchange benchmark: %s failed: %s\n", what, qPrintable(r.message));
    return false;
}

bool backupFigures(const QString& dbPath, const QDir& dir) {
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    QElapsedTimer timer;
    timer.start();
    if (WorkResult r = RegisterBackup::write(dbPath, archive, nullptr); !r.isDone())
        return fail("backup", r);
    const double backupMs = msSince(timer);

    // The floor: copying the database file as it is.
    timer.restart();
    if (!QFile::copy(dbPath, dir.filePath(QStringLiteral("plain-copy.gvb"))))
        return fail("copy", WorkResult::error(QStringLiteral("QFile::copy")));
    const double copyMs = msSince(timer);

    QDir().mkpath(dir.filePath(QStringLiteral("restored")));
    RestorePlan plan;
    timer.restart();
    if (WorkResult r = RegisterRestore::inspect(archive, dir.filePath(QStringLiteral("restored")), plan);
        !r.isDone())
        return fail("restore inspect", r);
    if (WorkResult r = RegisterRestore::extract(plan, false, nullptr); !r.isDone())
        return fail("restore", r);
    const double restoreMs = msSince(timer);

    const double mb = 1024.0 * 1024.0;
    printFigure("backup_database_size", double(QFileInfo(dbPath).size()) / mb, "MB");
    printFigure("backup_archive_size", double(QFileInfo(archive).size()) / mb, "MB");
    printFigure("backup_time", backupMs, "ms");
    printFigure("backup_copy_floor_time", copyMs, "ms");
    printFigure("backup_ratio", backupMs / copyMs, "x");
    printFigure("restore_time", restoreMs, "ms");
    return true;
}
} // namespace

void runExchangeBenchmark(int rowCount) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString dbPath = dir.filePath(QStringLiteral("exchange_bench.gvb"));
    buildSyntheticRegister(dbPath, rowCount);
    runImportBenchmark(dbPath, tmp.path(), rowCount);
    backupFigures(dbPath, dir);
}
