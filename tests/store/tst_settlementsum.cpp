/*
 * Checks how SettlementSum reads an amount from text and how it adds three such texts. Both tests
 * are driven by tables: a _data method fills the rows, and the method of the same name without
 * that suffix runs once for each row. readAmount gives a 32-bit number or nothing, total gives the
 * sum as text or nothing, and the tests compare first whether there is a result and then what it
 * is.
 */
#include "store/SettlementSum.h"

#include <QtTest>

class TestSettlementSum : public QObject {
    Q_OBJECT
private slots:
    void readAmount_data();
    void readAmount();
    void totalOfThree_data();
    void totalOfThree();
};

void TestSettlementSum::readAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    // Rows that are not readable carry 0 here as a filler; readAmount() does not compare it.
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "1200" << true << 1200;
    QTest::newRow("blanks around") << " \t12 " << true << 12;
    QTest::newRow("leading plus") << "+5" << true << 5;
    QTest::newRow("leading minus") << "-5" << true << -5;
    QTest::newRow("trailing minus") << "5-" << true << -5;
    QTest::newRow("trailing minus after blank") << "5 -" << true << -5;
    // A blank may come before a trailing minus but not after a leading one, so "5 -" is -5 and "-
    // 5" is refused.
    QTest::newRow("blank after leading sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "-5-" << false << 0;
    QTest::newRow("parentheses") << "(500)" << true << -500;
    QTest::newRow("parentheses with sign") << "(-500)" << false << 0;
    QTest::newRow("unclosed parenthesis") << "(500" << false << 0;
    QTest::newRow("thousands") << "1,000" << true << 1000;
    // Commas before the point are skipped without a check of the group sizes: "1,0,00" reads as
    // 1000.
    QTest::newRow("loose groups") << "1,0,00" << true << 1000;
    QTest::newRow("leading comma") << ",100" << false << 0;
    QTest::newRow("point and zeros") << "1000.00" << true << 1000;
    QTest::newRow("point alone at end") << "7." << true << 7;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("comma after point") << "1.0,0" << false << 0;
    QTest::newRow("exponent") << "1e3" << true << 1000;
    // Whether the number is whole is decided after the exponent is applied: 1.5E1 is 15 and
    // passes, 1550e-3 is 1.55 and does not.
    QTest::newRow("exponent makes whole") << "1.5E1" << true << 15;
    QTest::newRow("negative exponent whole") << "1500e-2" << true << 15;
    QTest::newRow("negative exponent fraction") << "1550e-3" << false << 0;
    QTest::newRow("exponent without digits") << "1e" << false << 0;
    QTest::newRow("currency before") << "\u00a4100" << true << 100;
    QTest::newRow("currency after") << "100 \u00a4" << true << 100;
    QTest::newRow("sign then currency then blank") << "-\u00a4 100" << true << -100;
    QTest::newRow("currency twice") << "\u00a4100\u00a4" << false << 0;
    QTest::newRow("yen sign") << "\u00a5100" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit an int, so the literal is made as a 64-bit one, negated and then
    // narrowed.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too large by exponent") << "3e9" << false << 0;
    // Fifteen characters, more than the ten digits of the largest value, yet readable: the limit
    // is on the value and not on the length.
    QTest::newRow("leading zeros") << "000000000000042" << true << 42;
    QTest::newRow("full-width digits") << "\uff11\uff12" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("dash") << "-" << false << 0;
}

void TestSettlementSum::readAmount() {
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, value);
    const std::optional<qint32> read = SettlementSum::readAmount(text);
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(*read, value);
}

void TestSettlementSum::totalOfThree_data() {
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("sum"); // empty: not readable

    QTest::newRow("example") << QStringList{"1200", "216", "500"} << "1916";
    QTest::newRow("empty counts as zero") << QStringList{"1200", "", ""} << "1200";
    QTest::newRow("stored thousands") << QStringList{"200", "1,000", "0"} << "1200";
    QTest::newRow("negative") << QStringList{"100", "(300)", "0"} << "-200";
    // Three times 2147483647 is 6442450941: each amount must fit 32 bits, but their sum need not.
    QTest::newRow("past 32 bits") << QStringList{"2147483647", "2147483647", "2147483647"} << "6442450941";
    // One unreadable amount leaves the whole sum without a result; an empty one counts as zero
    // instead.
    QTest::newRow("one unreadable") << QStringList{"100", "1.5", "0"} << "";
}

void TestSettlementSum::totalOfThree() {
    QFETCH(QStringList, amounts);
    QFETCH(QString, sum);
    const std::optional<QString> total = SettlementSum::total(amounts[0], amounts[1], amounts[2]);
    // An empty expected text stands for "no result". A sum that is zero would have to be written
    // as "0".
    QCOMPARE(total.has_value(), !sum.isEmpty());
    if (total)
        QCOMPARE(*total, sum);
}

QTEST_GUILESS_MAIN(TestSettlementSum)
#include "tst_settlementsum.moc"
