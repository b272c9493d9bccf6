/*
 * Measures the quick filter in two passes: RowFilter alone over the rows of a finished search,
 * then, where the main window is built in, the window's own filter box. Both passes feed growing
 * prefixes of the same two strings and keep the slowest value instead of a mean. The second pass
 * opens path in a window of its own and takes no rows from the first.
 */
#include "filter_benchmark.h"

#include "store/DbMNG.h"
#include "store/RowFilter.h"
#include "synthetic_register.h"

#include <QElapsedTimer>

#ifdef GAVELO_HAS_MAIN_WINDOW
#include "whole_table_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#endif

#include <algorithm>
#include <memory>

namespace {

#ifdef GAVELO_HAS_MAIN_WINDOW
// The longest time the window's thread goes without looking at its events while a user types
// into the filter box right after a whole-table search, a keystroke every 120 ms: a timer that
// fires whenever the thread is free notes every gap.
void windowStallFigures(const QString& path) {
    GV000000 window({path});
    window.resize(1000, 700);
    window.show();
    searchWholeTable(window);
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("quickFilter"));
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QTimer beat;
    // With a zero interval the timer fires whenever the event loop turns, so the time between two
    // ticks is time spent away from it: ticks at 10 ms and 45 ms note a gap of 35 ms.
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
    });
    beat.start();
    QStringList typed;
    for (const QString& text : {QStringLiteral("ヴィンテージ　美品"), QStringLiteral("Seller_42")})
        for (qsizetype length = 1; length <= text.size(); ++length)
            typed << text.left(length);
    typed << QString(); // Esc: every row again
    // Nine prefixes of each string and the empty text make 19 entries, so the loop lasts at least
    // 19 x 120 ms = 2.28 s.
    for (const QString& text : typed) {
        QElapsedTimer pause; // the pause between two keystrokes
        pause.start();
        while (pause.elapsed() < 120)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The beat cannot tick during this call, so filtering done directly in it counts towards
        // the next gap.
        box->setText(text);
    }
    // Until the last keystroke's rows are shown.
    const qsizetype all = window.resultList()->model()->rowCount();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    printFigure("filter_window_stall_max", longest, "ms");
    printFigure("filter_window_rows", double(all), "rows");
}
#endif

} // namespace

void runFilterBenchmark(const QString& path, int n) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY ENDTIME DESC"), {}});
    if (!store.searchDB()) {
        qWarning("search failed");
        return;
    }
    const Permutation all = identityOrder(qsizetype(store.getList().size()));

    QElapsedTimer timer;
    timer.start();
    const RowFilter filter(store.getColList(), store.sharedList());
    printFigure("filter_index_time", double(timer.elapsed()), "ms");

    double longest = 0;
    qsizetype kept = 0;
    for (const QString& typed : {QStringLiteral("ヴィンテージ　美品"), QStringLiteral("Seller_42")}) {
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            timer.start();
            // Each prefix filters the full order again, not the rows that the shorter prefix kept.
            // After the loops kept holds the count for the whole of "Seller_42".
            kept = qsizetype(filter.apply(all, RowFilter::words(typed.left(length))).size());
            longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // The name follows the requested n, not the number of rows that the search found.
    const char* name = n == 100000 ? "filter_time_100k" : n == 1000000 ? "filter_time_1m" : "filter_time";
    printFigure(name, longest, "ms");
    printFigure("filter_rows_kept_last", double(kept), "rows");
#ifdef GAVELO_HAS_MAIN_WINDOW
    windowStallFigures(path);
#endif
}
