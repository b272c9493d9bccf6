/*
 * Checks the painted monthly chart without showing it on screen: bar geometry, hit testing and the
 * choice of which months get a name. Each geometry test builds a chart from made-up month totals
 * and resizes it to 600 by 400 before asking for rectangles. The colour check reads pixels of a
 * grabbed picture at points taken from those same rectangles.
 */
#include "windows/summary/MonthlyChart.h"
#include "windows/summary/PaintedMonthlyChart.h"

#include <QImage>
#include <QtTest>

// The chart the Windows build draws itself: bars in proportion, at the months they stand for,
// a few of them named.
class TestPaintedMonthlyChart : public QObject {
    Q_OBJECT

    static std::vector<SpendingSummary::Bucket> months(const QList<qint64>& totals) {
        std::vector<SpendingSummary::Bucket> out;
        // Months count from 1 and are padded to two digits, so index 0 becomes 2015/01; each
        // bucket stands for one row.
        for (int i = 0; i < totals.size(); ++i)
            out.push_back({QStringLiteral("2015/%1").arg(i + 1, 2, 10, QChar('0')), 1, totals[i]});
        return out;
    }

private slots:
    void barsStandInProportionOnACommonBase() {
        PaintedMonthlyChart chart(months({12000, 3000, 0, 500}));
        chart.resize(600, 400);
        const QRectF first = chart.barRect(0), second = chart.barRect(1), empty = chart.barRect(2);
        QVERIFY(first.height() > 0);
        // 12000 / 3000 = 4; rounding absorbs small differences in the drawn heights.
        QCOMPARE(qRound(first.height() / second.height()), 4);
        QCOMPARE(empty.height(), 0.0);
        QCOMPARE(first.bottom(), second.bottom());
        QVERIFY(first.right() < second.left());
        // Four buckets have indices 0 to 3, so 4 is the first one past the end.
        QVERIFY(chart.barRect(4).isNull());

        const QImage picture = chart.grab().toImage();
        QCOMPARE(picture.pixelColor(first.center().toPoint()), QColor(0x2d, 0x5a, 0xa8));
        // Looks in the zero month's column, just below the top of the tallest bar, where only
        // background may show.
        QCOMPARE(picture.pixelColor(QPointF(empty.center().x(), first.top() + 2).toPoint()),
                 QColor(Qt::white));
    }

    void pointsFindTheirBar() {
        PaintedMonthlyChart chart(months({100, 200, 300}));
        chart.resize(600, 400);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(chart.barAt(chart.barRect(i).center().toPoint()), i);
        QCOMPARE(chart.barAt(QPoint(1, 1)), -1);
        PaintedMonthlyChart none({});
        none.resize(600, 400);
        QCOMPARE(none.barAt(QPoint(300, 200)), -1);
    }

    void aFewMonthsAreNamed_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("named");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("six") << 6 << 6;
        // Six months are all named, but a seventh brings the number down to three.
        QTest::newRow("seven") << 7 << 3;
        QTest::newRow("ten years") << 120 << 6;
    }
    void aFewMonthsAreNamed() {
        QFETCH(int, count);
        QFETCH(int, named);
        int seen = 0;
        for (int i = 0; i < count; ++i)
            seen += MonthlyChart::isNamed(i, count) ? 1 : 0;
        QCOMPARE(seen, named);
    }
};

QTEST_MAIN(TestPaintedMonthlyChart)
#include "tst_paintedmonthlychart.moc"
