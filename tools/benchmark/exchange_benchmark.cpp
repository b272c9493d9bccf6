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
    if (importFigures(dbPath, dir, rowCount))
        backupFigures(dbPath, dir);
}
