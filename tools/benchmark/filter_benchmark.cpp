/*
 * Times the quick filter over a search of the whole table, as if two texts were typed letter by
 * letter. The filter is built once, then each prefix is split into words and applied, and the
 * slowest step is the figure printed.
 */
#include "filter_benchmark.h"

#include "store/DbMNG.h"
#include "store/RowFilter.h"
#include "synthetic_register.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

void runFilterBenchmark(const QString& path, int n) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY ENDTIME DESC"), {}});
    if (!store.searchDB()) {
        qWarning("search failed");
        return;
    }
    // Each prefix filters this full order, not the rows that the prefix before it left.
    const Permutation all = identityOrder(qsizetype(store.getList().size()));

    QElapsedTimer timer;
    timer.start();
    const RowFilter filter(store.getColList(), store.sharedList());
    printFigure("filter_index_time", double(timer.elapsed()), "ms");

    double longest = 0;
    qsizetype kept = 0;
    for (const QString& typed : {QStringLiteral("ヴィンテージ　美品"), QStringLiteral("Seller_42")}) {
        // Seller_42 gives nine steps, from S to the whole text; the last one sets the rows kept.
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            timer.start();
            kept = qsizetype(filter.apply(all, RowFilter::words(typed.left(length))).size());
            longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const char* name = n == 100000 ? "filter_time_100k" : n == 1000000 ? "filter_time_1m" : "filter_time";
    printFigure(name, longest, "ms");
    printFigure("filter_rows_kept_last", double(kept), "rows");
}
