// Prints the program's performance figures, one per line as "name = value unit".
// Usage: gavelo_benchmark [N] [store|list|window|csv|export|exchange|backup|report|filter|thumbnails ...]
//        (N rows, default 100000; all parts by default)
// It runs itself as "gavelo_benchmark --child KIND ..." for the figures of a fresh process.

#include "child_runs.h"
#include "exchange_benchmark.h"
#include "filter_benchmark.h"
#include "report_benchmark.h"
#include "store_benchmark.h"
#include "synthetic_register.h"

#if __has_include("list_benchmark.h")
#include "list_benchmark.h"
#define GAVELO_HAS_LIST_BENCHMARK 1
#endif
#if __has_include("window_benchmark.h")
#include "window_benchmark.h"
#define GAVELO_HAS_WINDOW_BENCHMARK 1
#endif
#if __has_include("thumbnail_benchmark.h")
#include "thumbnail_benchmark.h"
#define GAVELO_HAS_THUMBNAIL_BENCHMARK 1
#endif
#if __has_include("csv_benchmark.h")
#include "csv_benchmark.h"
#define GAVELO_HAS_CSV_BENCHMARK 1
#endif
#if __has_include("export_benchmark.h")
#include "export_benchmark.h"
#define GAVELO_HAS_EXPORT_BENCHMARK 1
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--child"))
        return runBenchmarkChild(app.arguments().mid(2));
    int n = 100000;
    QStringList parts;
    for (const QString& arg : app.arguments().mid(1)) {
        bool ok = false;
        const int value = arg.toInt(&ok);
        if (ok && value > 0)
            n = value;
        else
            parts << arg;
    }
    const auto wanted = [&](const char* part) {
        return parts.isEmpty() || parts.contains(QLatin1String(part));
    };

    // One register of n rows, built once on first use and shared by the parts that run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.gvb"));
    bool built = false;
    const auto registerPath = [&] {
        if (!built) {
            QElapsedTimer timer;
            timer.start();
            buildSyntheticRegister(path, n);
            printFigure("register_build_time", double(timer.elapsed()), "ms");
            built = true;
        }
        return path;
    };

    if (wanted("store"))
        runStoreBenchmark(registerPath(), n);
#ifdef GAVELO_HAS_LIST_BENCHMARK
    if (wanted("list"))
        runListBenchmark(registerPath(), n);
#endif
#ifdef GAVELO_HAS_WINDOW_BENCHMARK
    if (wanted("window"))
        runWindowBenchmark(registerPath());
#endif
#ifdef GAVELO_HAS_CSV_BENCHMARK
    if (wanted("csv"))
        runCsvBenchmark(registerPath(), n);
#endif
#ifdef GAVELO_HAS_EXPORT_BENCHMARK
    if (wanted("export"))
        runExportBenchmark(registerPath());
#endif
    if (wanted("exchange"))
        runExchangeBenchmark(n);
    // The backup and restore figures alone, over the shared register (without the import's).
    else if (parts.contains(QLatin1String("backup")))
        runBackupBenchmark(registerPath(), n);
    if (wanted("report"))
        runReportBenchmark(registerPath());
    if (wanted("filter"))
        runFilterBenchmark(registerPath(), n);
#ifdef GAVELO_HAS_THUMBNAIL_BENCHMARK
    if (wanted("thumbnails"))
        runThumbnailBenchmark(registerPath());
#endif
    return 0;
}
