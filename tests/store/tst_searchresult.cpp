#include "platform/TaskThread.h"
#include "store/DbMNG.h"
#include "store/SearchResult.h"
#include "support/TempDatabase.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Four rows whose totals are an amount, another, a text that is no amount and none.
void fill(const TempDatabase& db) {
    db.createTable();
    db.insertColumns({{0, "a1"}, {1, "腕時計"}, {6, "10000"}});
    db.insertColumns({{0, "a2"}, {1, "カメラ"}, {6, "2500"}});
    db.insertColumns({{0, "a3"}, {1, "懐中時計"}, {6, "未定"}});
    db.insertColumns({{0, "a4"}, {1, "万年筆"}});
}

// The auction IDs (first column) of the result's rows in its order.
QStringList idsInOrder(const SearchResult& result) {
    QStringList ids;
    for (const quint32 r : result.order())
        ids << result.rows()[r].getItem(0);
    return ids;
}

// Lets the store's query thread run what was posted to it so far (a discarded result's release).
void drainQueryThread() {
    std::atomic<bool> reached{false};
    TaskThread::storeThread().post([&reached] { reached = true; });
    QTRY_VERIFY(reached.load());
}

} // namespace

class TestSearchResult : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The value holds the store's own rows and order (no copy), its total is that of the rows it
    // holds, in any case of the column's name, and it is ordered as the search asked.
    void resultIsTheSearchWhole_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<std::optional<RowOrder>>("order");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<std::optional<AmountSum>>("total");
        const QString all = QStringLiteral("SELECT * FROM GAVELO");
        QTest::newRow("every row as read")
            << all << std::optional<RowOrder>() << QStringList{"a1", "a2", "a3", "a4"}
            << std::optional(AmountSum{12500, 1});
        QTest::newRow("by total, largest first")
            << all << std::optional(RowOrder{"TOTALPRICE", true, RowCompare::Number})
            << QStringList{"a1", "a2", "a3", "a4"} << std::optional(AmountSum{12500, 1});
        QTest::newRow("by title") << all << std::optional(RowOrder{"TITLE", false, RowCompare::Bytes})
                                  << QStringList{"a2", "a4", "a3", "a1"}
                                  << std::optional(AmountSum{12500, 1});
        QTest::newRow("some rows: their total")
            << all + " WHERE AUCTIONID <> 'a1'"
            << std::optional(RowOrder{"auctionid", true, RowCompare::Bytes}) << QStringList{"a4", "a3", "a2"}
            << std::optional(AmountSum{2500, 1});
        QTest::newRow("the total's name in lower case")
            << "SELECT AUCTIONID, TOTALPRICE AS totalprice FROM GAVELO" << std::optional<RowOrder>()
            << QStringList{"a1", "a2", "a3", "a4"} << std::optional(AmountSum{12500, 1});
        QTest::newRow("no total column") << "SELECT AUCTIONID, TITLE FROM GAVELO" << std::optional<RowOrder>()
                                         << QStringList{"a1", "a2", "a3", "a4"} << std::optional<AmountSum>();
        QTest::newRow("no row") << all + " WHERE 0" << std::optional<RowOrder>() << QStringList{}
                                << std::optional(AmountSum{});
    }
    void resultIsTheSearchWhole() {
        QFETCH(QString, statement);
        QFETCH(std::optional<RowOrder>, order);
        QFETCH(QStringList, ids);
        QFETCH(std::optional<AmountSum>, total);
        TempDatabase db;
        fill(db);
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand({statement, {}, order});
        QVERIFY(store.searchDB());

        const SearchResult result = store.result();
        QVERIFY(result.isSet());
        QCOMPARE(result.columns(), store.getColList());
        QCOMPARE(result.columnCount(), store.getColNum());
        QCOMPARE(&result.rows(), &store.getList());
        QCOMPARE(&result.order(), &store.getOrder());
        QCOMPARE(result.rowCount(), size_t(ids.size()));
        QCOMPARE(idsInOrder(result), ids);
        QCOMPARE(result.total(), total);
        QCOMPARE(store.getTotalPrice(), total);
    }

    // A result outlives its store and the next search, whose rows take the heap the store let
    // go of: its rows, order and total stay as they were read.
    void resultOutlivesItsStoreAndTheNextSearch() {
        TempDatabase db;
        fill(db);
        SearchResult kept;
        {
            DbMNG store;
            store.setDbFilePath(db.path());
            store.setCommand(
                {QStringLiteral("SELECT * FROM GAVELO"), {}, RowOrder{"TITLE", true, RowCompare::Bytes}});
            QVERIFY(store.searchDB());
            kept = store.result();
        }
        drainQueryThread();
        db.exec(QStringLiteral("DELETE FROM GAVELO"));
        for (int i = 0; i < 50; ++i)
            db.insertColumns(
                {{0, QStringLiteral("b%1").arg(i)}, {1, QStringLiteral("別の品 %1").arg(i)}, {6, "7"}});
        DbMNG next;
        next.setDbFilePath(db.path());
        next.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        QVERIFY(next.searchDB());
        QCOMPARE(next.getList().size(), size_t(50));

        QCOMPARE(idsInOrder(kept), (QStringList{"a1", "a3", "a4", "a2"}));
        QCOMPARE(kept.rows()[0].getItem(1), QStringLiteral("腕時計"));
        QCOMPARE(kept.total(), std::optional(AmountSum{12500, 1}));
        // A copy handed on holds the same rows, and still does once the first copy is gone.
        auto copy = std::make_unique<SearchResult>(kept);
        QCOMPARE(&copy->rows(), &kept.rows());
        kept = SearchResult();
        drainQueryThread();
        QCOMPARE(idsInOrder(*copy), (QStringList{"a1", "a3", "a4", "a2"}));
        QVERIFY(!kept.isSet());
        QCOMPARE(kept.rowCount(), size_t(0));
        QVERIFY(kept.order().empty());
    }

    // A search cancelled before it ordered its rows gives the rows read so far in the order read,
    // one entry for each: a list shown from it reads no row twice and none past the end.
    void cancelledSearchListsTheRowsReadInOrder() {
        TempDatabase db;
        db.createTable();
        const int rows = 200000;
        db.insertSyntheticRows(rows);
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand(
            {QStringLiteral("SELECT * FROM GAVELO"), {}, RowOrder{"TITLE", false, RowCompare::Collated}});
        std::optional<WorkResult> ended;
        store.setImportProgressChanged2([&](int) { store.ImportCancel2(); });
        store.setImportRunWorkerCompleted2([&](const WorkResult& r) { ended = r; });
        store.Import2();
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 30000);
        QVERIFY(ended->isCancelled());

        const SearchResult result = store.result();
        QVERIFY(result.rowCount() > 0);
        QVERIFY(result.rowCount() < size_t(rows));
        QCOMPARE(result.order(), identityOrder(qsizetype(result.rowCount())));
    }
};

QTEST_MAIN(TestSearchResult)
#include "tst_searchresult.moc"
