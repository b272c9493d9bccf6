#include "platform/TaskThread.h"
#include "store/DbMNG.h"
#include "support/TempDatabase.h"
#include "windows/main/ProgressColumn.h"
#include "windows/main/QuickFilter.h"
#include "windows/main/ResultListModel.h"

#include <QLineEdit>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
// Runs the statement over the file on this thread; false when it failed.
bool search(DbMNG& store, const TempDatabase& db, const QString& statement) {
    store.setDbFilePath(db.path());
    store.setCommand({statement, {}});
    return store.searchDB();
}
} // namespace

class TestResultListModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Captions by column name in any case, as the database matches names; any other name gets none.
    void captionsAndCells() {
        TempDatabase db;
        db.createTable();
        QStringList values(DbMNG::CULUM_MAX_NUM);
        values[0] = "a1", values[1] = "時計", values[21] = "c.jpg";
        db.insertRow(values);
        DbMNG store;
        QVERIFY(search(store, db, "SELECT *, TITLE AS title, 1 AS EXTRA FROM GAVELO"));

        ResultListModel model;
        model.showResult(store.result());
        const QStringList expected = {
            "オークションID", "タイトル", "出品者ID",     "落札価格", "振込手数料", "送料",
            "総計",           "開始価格", "希望落札価格", "入札数",   "開始日時",   "終了日時",
            "〒番号",         "住所",     "名前",         "電話",     "備考",       "出品地域",
            "商品説明",       "画像1",    "画像2",        "画像3",    "タイトル",   ""};
        QCOMPARE(model.columnCount(), expected.size());
        QStringList captions;
        for (int i = 0; i < model.columnCount(); ++i)
            captions << model.headerData(i, Qt::Horizontal).toString();
        QCOMPARE(captions, expected);
        QCOMPARE(model.columnHeaders(), expected);

        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("時計"));
        QCOMPARE(model.data(model.index(0, 21)).toString(), QStringLiteral("c.jpg"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString()); // stored NULL
        QCOMPARE(model.data(model.index(0, 23)).toString(), QStringLiteral("1"));

        // While a search runs the columns stay and no row is asked for.
        model.clearRows();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), expected.size());
        model.clear();
        QCOMPARE(model.columnCount(), 0);
    }

    // The list keeps the rows it shows when their store goes (a new search replaces the store
    // before the list is told), also once the freed space of the store went to other rows.
    void rowsOutliveTheirStore() {
        TempDatabase db;
        db.createTable();
        QStringList values(DbMNG::CULUM_MAX_NUM);
        values[0] = "a1", values[1] = "時計", values[3] = "12800";
        db.insertRow(values);
        ResultListModel model;
        {
            DbMNG store;
            QVERIFY(search(store, db, "SELECT * FROM GAVELO"));
            model.showResult(store.result());
        }
        std::atomic<bool> released{false};
        TaskThread::storeThread().post([&released] { released = true; });
        QTRY_VERIFY(released.load());
        values[0] = "b2", values[1] = "万年筆", values[3] = "3";
        db.insertRow(values);
        DbMNG next;
        QVERIFY(search(next, db, "SELECT * FROM GAVELO"));

        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("a1"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("時計"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("12,800"));
    }

    // The list and the filter share one result: a match still running on a worker when its
    // store goes and the next search reads the changed file into the heap it freed brings the
    // rows of that result, which the list shows as they were read, with their total.
    void listAndFilterShareOneResult() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(int(QuickFilter::kWorkerRows) + 5000);
        db.exec(QStringLiteral("update GAVELO set TOTALPRICE = ''||(rowid % 10 * 100)"));
        QWidget window;
        QuickFilter filter(&window);
        ResultListModel model;
        QSignalSpy matched(&filter, &QuickFilter::matched);
        {
            auto store = std::make_unique<DbMNG>();
            QVERIFY(search(*store, db, "SELECT * FROM GAVELO"));
            const SearchResult result = store->result();
            model.showResult(result);
            filter.setRows(result);
            filter.edit()->setText(QStringLiteral("商品1234"));
            filter.match(result.order());
            QVERIFY(filter.isMatching());
        }
        std::atomic<bool> released{false};
        TaskThread::storeThread().post([&released] { released = true; });
        QTRY_VERIFY(released.load());
        db.exec(QStringLiteral("update GAVELO set TITLE = '別の' || TITLE, TOTALPRICE = '1'"));
        DbMNG next;
        QVERIFY(search(next, db, "SELECT * FROM GAVELO"));

        QTRY_COMPARE_WITH_TIMEOUT(matched.count(), 1, 20000);
        model.showRows(filter.takeMatched());
        QStringList expected = {"id1234"};
        for (int i = 12340; i < 12350; ++i)
            expected << QStringLiteral("id%1").arg(i);
        QStringList ids;
        for (int r = 0; r < model.rowCount(); ++r)
            ids << model.data(model.index(r, 0)).toString();
        QCOMPARE(ids, expected);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("商品1234"));
        QCOMPARE(filter.matchedTotal(), (AmountSum{5000, 0}));
    }

    // The 状態 column follows the columns read when the result has the auction ID (by any case
    // of its name), its cells looked up by it; a result without it has no such column.
    void progressColumnGoesWithTheAuctionId_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("idColumn");
        QTest::newRow("whole rows") << "SELECT rowid, * FROM GAVELO" << 0;
        QTest::newRow("the ID elsewhere, another case") << "SELECT TITLE, auctionid FROM GAVELO" << 1;
        QTest::newRow("no ID") << "SELECT TITLE, TOTALPRICE FROM GAVELO" << -1;
    }
    void progressColumnGoesWithTheAuctionId() {
        QFETCH(QString, statement);
        QFETCH(int, idColumn);
        TempDatabase db;
        db.createTable();
        QStringList values(DbMNG::CULUM_MAX_NUM);
        values[0] = "a1", values[1] = "時計";
        db.insertRow(values);
        DbMNG store;
        QVERIFY(search(store, db, statement));
        ProgressColumn column;
        PurchaseProgress paid;
        paid.moveTo(ProgressStep::Paid, QDate(2027, 1, 3));
        column.setProgresses({{"a1", paid}});
        column.setColumns(store.getColList());
        ResultListModel model;
        model.setExtraColumn(&column);
        model.showResult(store.result());
        const int read = store.getColNum();
        QCOMPARE(model.columnCount(), idColumn < 0 ? read : read + 1);
        QCOMPARE(model.extraColumn(), idColumn < 0 ? -1 : read);
        if (idColumn < 0)
            return;
        QCOMPARE(model.headerData(read, Qt::Horizontal).toString(), QStringLiteral("状態"));
        QCOMPARE(model.data(model.index(0, read)).toString(), QStringLiteral("入金済"));
        QCOMPARE(model.data(model.index(0, idColumn)).toString(), QStringLiteral("a1"));
    }

    // A failed search leaves neither columns nor rows.
    void failedSearchShowsNothing() {
        TempDatabase db;
        db.createTable();
        DbMNG store;
        QVERIFY(!search(store, db, "SELECT * FROM MISSING"));
        ResultListModel model;
        model.showResult(store.result());
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestResultListModel)
#include "tst_resultlistmodel.moc"
