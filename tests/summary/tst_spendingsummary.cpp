/*
 * Checks the spending summary computed from a search result: counts and totals by month, by year
 * and by seller, and the wording of the grand total. Rows are written to a temporary database and
 * read back through DbMNG, so SpendingSummary::of gets the column list and rows just as a search
 * delivers them. Small hand-made results cover odd dates and amounts, a generated one of 150000
 * rows covers the splitting of work, and Totals::totalText is tested on plain numbers without a
 * database.
 */
#include "store/DbMNG.h"
#include "summary/SpendingSummary.h"
#include "summary/Totals.h"
#include "support/TempDatabase.h"

#include <QtTest>

namespace {

using Bucket = SpendingSummary::Bucket;

// Rows of (end time, total, seller) in the record table's layout, read back through the store.
struct Result {
    TempDatabase db;
    DbMNG store;
    // Runs the whole path from table to search, so the store is ready for summary() once the
    // object exists. A failed search ends the test program, as there would be nothing to sum.
    explicit Result(const QList<QStringList>& rows) {
        db.createTable();
        int n = 0;
        for (const QStringList& r : rows)
            db.insertColumns({{0, QStringLiteral("a%1").arg(++n)}, {11, r[0]}, {6, r[1]}, {2, r[2]}});
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        if (!store.searchDB())
            qFatal("search failed");
    }
    SpendingSummary summary() const { return SpendingSummary::of(store.getColList(), store.getList()); }
};

} // namespace

class TestSpendingSummary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void monthsYearsAndTotals() {
        // November 2014 gets 1000 - 300 = 700 from two items. January 2015 has three items but
        // only 2500, since one amount is not a number and one is empty.
        const Result r({{"2014/11/30 23:00", "1,000", "s1"},
                        {"2015/01/05 10:00", "2500", "s2"},
                        {"2015/01/20 10:00", "不明", "s1"},
                        {"2014/11/01 00:00", "(300)", "s3"},
                        {"", "700", "s2"},
                        {"2015/1/7 10:00", "", "s2"},
                        {"15/01/07", "100", "s4"}});
        const SpendingSummary s = r.summary();
        // December has no item but stays in the row of months; "2015/1/7" reads as January.
        QCOMPARE(s.months,
                 (std::vector<Bucket>{{"2014/11", 2, 700}, {"2014/12", 0, 0}, {"2015/01", 3, 2500}}));
        QCOMPARE(s.years, (std::vector<Bucket>{{"2014", 2, 700}, {"2015", 3, 2500}}));
        QCOMPARE(s.rows, 7);
        // Rows without a usable date still count in the grand total: 700 and 100 belong to no
        // month, and the sum is 4000.
        QCOMPARE(s.total, 1000 + 2500 - 300 + 700 + 100);
        // The empty end time and "15/01/07", whose year has two digits.
        QCOMPARE(s.undated, 2);
        // Only "不明" counts here; an empty amount is taken as zero.
        QCOMPARE(s.unreadable, 1);
    }

    void tenSellersWithTheLargestTotals() {
        QList<QStringList> rows;
        // s0 .. s11 spend 100 .. 1200; s12 spends 1100 in two items, s13 1100 in one; no seller
        // (an empty ID) is nobody's.
        for (int i = 0; i < 12; ++i)
            rows << QStringList{"2015/03/01 10:00", QString::number((i + 1) * 100),
                                QStringLiteral("s%1").arg(i)};
        rows << QStringList{"2015/03/01 10:00", "600", "s12"} << QStringList{"2015/03/01 10:00", "500", "s12"}
             << QStringList{"2015/03/01 10:00", "1100", "s13"} << QStringList{"2015/03/01 10:00", "5000", ""};
        const SpendingSummary s = Result(rows).summary();
        // The rows name fourteen sellers, so the list must be cut. The 5000 without a seller would
        // lead it if it were counted.
        QCOMPARE(s.topSellers.size(), size_t(SpendingSummary::topSellerCount));
        QCOMPARE(s.topSellers[0], (Bucket{"s11", 1, 1200}));
        // Equal totals: more items first, then by ID.
        QCOMPARE(s.topSellers[1], (Bucket{"s12", 2, 1100}));
        QCOMPARE(s.topSellers[2], (Bucket{"s10", 1, 1100}));
        QCOMPARE(s.topSellers[3], (Bucket{"s13", 1, 1100}));
        // After the four checked above come s9 with 1000, s8, s7, s6, s5 and then s4 with 500, in
        // tenth place.
        QCOMPARE(s.topSellers[9], (Bucket{"s4", 1, 500}));
    }

    // A large result is summed in shares on several threads: the shares must add up.
    void manyRows() {
        TempDatabase db;
        db.createTable();
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149999) "
                "INSERT INTO GAVELO(AUCTIONID, ID, TOTALPRICE, ENDTIME) SELECT 'a' || i, 's' || (i % 7), "
                "CAST(i % 100 AS TEXT), printf('%04d/%02d/01 10:00', 2000 + i % 3, 1 + i % 12) FROM n");
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        QVERIFY(store.searchDB());
        const SpendingSummary s = SpendingSummary::of(store.getColList(), store.getList());
        QCOMPARE(s.rows, 150000);
        // i % 100 runs through 0 to 99, which add up to 4950, and does so 1500 times in 150000
        // rows.
        QCOMPARE(s.total, qint64(1500) * 4950);
        // The items fall into twelve different months from 2000/01 to 2002/12; the gaps between
        // them are filled up to 36.
        QCOMPARE(s.months.size(), size_t(36));
        // These are the multiples of 12, 12500 of them. Their i % 100 repeats 0, 4, ... 96 with a
        // sum of 1200 every 25 items, so 500 * 1200 = 600000.
        QCOMPARE(s.months.front(), (Bucket{"2000/01", 12500, 600000}));
        QCOMPARE(s.months[1], (Bucket{"2000/02", 0, 0})); // i % 12 == 1 never meets i % 3 == 0
        QCOMPARE(s.years, (std::vector<Bucket>{
                              {"2000", 50000, 2475000}, {"2001", 50000, 2475000}, {"2002", 50000, 2475000}}));
        // i % 7 makes seven sellers, fewer than the list can hold, so their counts must add up to
        // all rows.
        QCOMPARE(s.topSellers.size(), size_t(7));
        qsizetype count = 0;
        for (const Bucket& b : s.topSellers)
            count += b.count;
        QCOMPARE(count, 150000);
    }

    // Without end time, total and seller columns the row is still counted, as undated, and the
    // lists stay empty.
    void resultWithoutTheColumns() {
        TempDatabase db;
        db.createTable();
        db.insertRow({"a1", "時計"});
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT AUCTIONID, TITLE FROM GAVELO"), {}});
        QVERIFY(store.searchDB());
        const SpendingSummary s = SpendingSummary::of(store.getColList(), store.getList());
        QVERIFY(s.months.empty() && s.years.empty() && s.topSellers.empty());
        QCOMPARE(s.rows, 1);
        QCOMPARE(s.undated, 1);
    }

    void amountTexts_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qsizetype>("unreadable");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << qsizetype(0) << "総計 0円";
        QTest::newRow("three digits") << qint64(999) << qsizetype(0) << "総計 999円";
        QTest::newRow("groups") << qint64(1234567) << qsizetype(0) << "総計 1,234,567円";
        QTest::newRow("negative") << qint64(-1000) << qsizetype(0) << "総計 -1,000円";
        QTest::newRow("beyond 32 bits")
            << qint64(4294967294) << qsizetype(3) << "総計 4,294,967,294円（読めない値 3件）";
        // The magnitude of this value does not fit a qint64, so it cannot be formatted by negating
        // it first. The count of unreadable values is grouped in thousands as well.
        QTest::newRow("smallest 64-bit value") << std::numeric_limits<qint64>::min() << qsizetype(1234)
                                               << "総計 -9,223,372,036,854,775,808円（読めない値 1,234件）";
    }
    void amountTexts() {
        QFETCH(qint64, total);
        QFETCH(qsizetype, unreadable);
        QFETCH(QString, text);
        QCOMPARE(Totals::totalText({total, unreadable}), text);
    }
};

QTEST_GUILESS_MAIN(TestSpendingSummary)
#include "tst_spendingsummary.moc"
