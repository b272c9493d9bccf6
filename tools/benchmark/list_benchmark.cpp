/*
 * Drives the real main window through its search form and times the list after each completed
 * search, for the large register and then for a small one built here. The window's two signals
 * mark the span: searchEnded starts the clock and searchFinished stops it once the list has been
 * drawn. Each register gets its own window, gone before the next one opens.
 */
#include "list_benchmark.h"

#include "synthetic_register.h"
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kSmallRegister = 1000;
constexpr int kRounds = 3;

struct ListFigures {
    // Starts far above any real time, so the first round always replaces it.
    double rebuildMs = 1e300; // best of the rounds
    // Signed, because the heap may also shrink between the two readings.
    long long heapAdded = 0;  // of the best round
    // Stays 0 when measure is called without fitColumns.
    double fitMs = 0;
    int rows = 0;
};

// Searches the whole register through the form, as a user would, and times what follows the
// completion: the rebuild and the first paint of the list (a grab of the view).
ListFigures measure(const QString& path, bool fitColumns) {
    ListFigures figures;
    GV000000 window({path});
    window.show();
    QTableView* list = window.resultList();
    // Opening lists the register; the rounds below are the form's searches alone.
    while (window.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    long long heapAtEnd = 0;
    QEventLoop waiting;
    QObject::connect(&window, &GV000000::searchEnded, &window, [&] {
        // The heap is read before the clock starts, and in the other handler after it is read, so
        // neither reading adds to the time.
        heapAtEnd = static_cast<long long>(heapInUse());
        timer.start();
    });
    QObject::connect(&window, &GV000000::searchFinished, &window, [&] {
        // Forces the list to be drawn now, without waiting for a paint event.
        list->grab();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (ms < figures.rebuildMs) {
            figures.rebuildMs = ms;
            figures.heapAdded = static_cast<long long>(heapInUse()) - heapAtEnd;
        }
        waiting.quit();
    });

    for (int round = 0; round < kRounds; ++round) {
        // Queued ahead of trigger(): the click runs when an event loop next turns, so it can reach
        // the form even if trigger() does not return until the form closes.
        QTimer::singleShot(0, &window, [&] {
            window.searchForm()->findChild<QPushButton*>(QStringLiteral("decideButton"))->click();
        });
        window.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
        // searchFinished has to arrive while this loop runs, as a quit() before exec() has no
        // effect.
        waiting.exec();
    }
    figures.rows = list->model()->rowCount();

    if (fitColumns) {
        QElapsedTimer fit;
        fit.start();
        window.findChild<QAction*>(QStringLiteral("fitColumnsAction"))->trigger();
        figures.fitMs = double(fit.nsecsElapsed()) / 1e6;
    }
    return figures;
}

} // namespace

void runListBenchmark(const QString& large, int rowCount) {
    Q_UNUSED(rowCount);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("list_bench_small.gvb"));
    buildSyntheticRegister(small, kSmallRegister);

    const ListFigures big = measure(large, true);
    const ListFigures few = measure(small, false);

    printFigure("list_rows", big.rows, "rows");
    printFigure("list_rebuild_first_paint", big.rebuildMs, "ms");
    printFigure("list_memory_added", double(big.heapAdded), "bytes");
    printFigure("list_memory_added_per_row", big.rows ? double(big.heapAdded) / big.rows : 0.0, "bytes");
    printFigure("list_rebuild_first_paint_small", few.rebuildMs, "ms");
    // A value near 1 means that the time does not grow with the rows: 12 ms against 10 ms gives
    // 1.2.
    printFigure("list_rebuild_ratio", few.rebuildMs > 0 ? big.rebuildMs / few.rebuildMs : 0.0, "x");
    printFigure("list_fit_columns", big.fitMs, "ms");
}
