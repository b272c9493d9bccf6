/*
 * Checks how three amounts are read and added, first on the bare functions and then through the
 * fields of a GV010000 window. The table-driven tests call SettlementSum::readAmount and
 * SettlementSum::total directly; the window tests type, set, paste or send events into the amount
 * fields and compare the texts and the total that follow. Each window test builds a window of its
 * own, so no field text carries over between rows. The clipboard is shared, which is why
 * digitFilter fills it again before each paste.
 */
#include "RecordWindowSupport.h"
#include "store/SettlementSum.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>

using namespace recordtest;

class TestSettlementSum : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the QStandardPaths locations to separate test folders; it has to be on
    // before the first window is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readAmount_data();
    void readAmount();
    void totalOfThree_data();
    void totalOfThree();
    void typingFollowsAmounts();
    void enteringAndLeavingAmountFields();
    void digitFilter_data();
    void digitFilter();
};

void TestSettlementSum::readAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    // Compared only for readable texts, so the 0 of a refused row is a filler and not an expected
    // result.
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "1200" << true << 1200;
    QTest::newRow("blanks around") << " \t12 " << true << 12;
    QTest::newRow("leading plus") << "+5" << true << 5;
    QTest::newRow("leading minus") << "-5" << true << -5;
    // The minus may stand on either side of the digits, but a blank may part only a trailing one
    // from them: "5 -" is -5, "- 5" is refused.
    QTest::newRow("trailing minus") << "5-" << true << -5;
    QTest::newRow("trailing minus after blank") << "5 -" << true << -5;
    QTest::newRow("blank after leading sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "-5-" << false << 0;
    // Parentheses mean a negative amount, so a sign inside them is one too many and a missing
    // closing one makes the text unreadable.
    QTest::newRow("parentheses") << "(500)" << true << -500;
    QTest::newRow("parentheses with sign") << "(-500)" << false << 0;
    QTest::newRow("unclosed parenthesis") << "(500" << false << 0;
    // Commas are dropped without a look at the group size; they are refused before the first digit
    // and after the point.
    QTest::newRow("thousands") << "1,000" << true << 1000;
    QTest::newRow("loose groups") << "1,0,00" << true << 1000;
    QTest::newRow("leading comma") << ",100" << false << 0;
    // A point is accepted as long as the value is whole. "1.5" is refused, not rounded.
    QTest::newRow("point and zeros") << "1000.00" << true << 1000;
    QTest::newRow("point alone at end") << "7." << true << 7;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("comma after point") << "1.0,0" << false << 0;
    // The exponent is applied before the test for a whole number: 1.5E1 is 15 and is read, 1550e-3
    // is 1.55 and is not.
    QTest::newRow("exponent") << "1e3" << true << 1000;
    QTest::newRow("exponent makes whole") << "1.5E1" << true << 15;
    QTest::newRow("negative exponent whole") << "1500e-2" << true << 15;
    QTest::newRow("negative exponent fraction") << "1550e-3" << false << 0;
    QTest::newRow("exponent without digits") << "1e" << false << 0;
    // The generic currency sign may stand once, on either side; a second one, or the yen sign in
    // its place, makes the text unreadable.
    QTest::newRow("currency before") << "\u00a4100" << true << 100;
    QTest::newRow("currency after") << "100 \u00a4" << true << 100;
    QTest::newRow("sign then currency then blank") << "-\u00a4 100" << true << -100;
    QTest::newRow("currency twice") << "\u00a4100\u00a4" << false << 0;
    QTest::newRow("yen sign") << "\u00a5100" << false << 0;
    // The limits are those of qint32, and they hold for the value after the exponent, so the short
    // "3e9" is too large as well.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // The minus is applied to 2147483648, which does not fit an int, so the literal is a long long
    // and is narrowed afterwards.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too large by exponent") << "3e9" << false << 0;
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
    // An empty optional holds no value to compare.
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
    // The sum is wider than its parts: 3 * 2147483647 = 6442450941 has to come out without
    // wrapping.
    QTest::newRow("past 32 bits") << QStringList{"2147483647", "2147483647", "2147483647"} << "6442450941";
    // An unreadable amount leaves no sum at all, whereas an empty one counts as zero.
    QTest::newRow("one unreadable") << QStringList{"100", "1.5", "0"} << "";
}

void TestSettlementSum::totalOfThree() {
    QFETCH(QStringList, amounts);
    QFETCH(QString, sum);
    // Each row has to list three amounts, as they are taken by index.
    const std::optional<QString> total = SettlementSum::total(amounts[0], amounts[1], amounts[2]);
    QCOMPARE(total.has_value(), !sum.isEmpty());
    if (total)
        QCOMPARE(*total, sum);
}

void TestSettlementSum::typingFollowsAmounts() {
    GV010000 window;
    QCOMPARE(total(window), QStringLiteral("-"));
    // The first digit takes the place of the "0", wherever the cursor stands.
    edit(window, "priceEdit")->home(false);
    // Plain insertion in front of the "0" would leave "12000"; here the "1" replaces the zero and
    // "200" follows it.
    QTest::keyClicks(edit(window, "priceEdit"), "1200");
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("1200"));
    // setText sends no key events, yet the total follows: 1200 + 216 + 500 = 1916.
    edit(window, "feeEdit")->setText("216");
    edit(window, "shippingEdit")->setText("500");
    QCOMPARE(total(window), QStringLiteral("1916"));

    // Deleting every digit of the price puts "0" back into both price fields.
    QLineEdit* price = edit(window, "priceEdit");
    price->end(false);
    // One Backspace for each digit of "1200"; the last one empties the field, which brings the "0"
    // back.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(price, Qt::Key_Backspace);
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("0"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("0"));
    QCOMPARE(total(window), QStringLiteral("716"));

    // Pasted text is not filtered; an unreadable amount leaves the total as it was.
    edit(window, "shippingEdit")->setText("abc");
    QCOMPARE(total(window), QStringLiteral("716"));
    edit(window, "shippingEdit")->setText("2147483647");
    edit(window, "feeEdit")->setText("2147483647");
    QCOMPARE(total(window), QStringLiteral("4294967294"));
}

void TestSettlementSum::enteringAndLeavingAmountFields() {
    GV010000 window;
    window.show();
    // A widget has the focus only while its window is active, so the focus checks below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* fee = edit(window, "feeEdit");
    QLineEdit* price = edit(window, "priceEdit");
    QLineEdit* other = edit(window, "postNumEdit");
    edit(window, "shippingEdit")->setText("500");

    fee->setFocus();
    QTRY_VERIFY(fee->hasFocus());
    QCOMPARE(fee->text(), QString()); // the "0" gives way on entering
    QCOMPARE(total(window), QStringLiteral("500"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(fee->text(), QStringLiteral("0")); // and comes back when left empty

    // A context menu over the field neither leaves nor enters it.
    fee->setFocus();
    QTRY_VERIFY(fee->hasFocus());
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(fee, &toMenu);
    QCOMPARE(fee->text(), QString());
    // Gives the field a "0" to lose, so that a menu's FocusIn taken for a real entry would show.
    fee->setText("0");
    QFocusEvent fromMenu(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(fee, &fromMenu);
    QCOMPARE(fee->text(), QStringLiteral("0"));
    // The sent events moved no focus, so the field still has it and the digits below go into an
    // empty text.
    fee->clear();

    fee->setFocus();
    QTRY_VERIFY(fee->hasFocus());
    QTest::keyClicks(fee, "216");
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(fee->text(), QStringLiteral("216"));
    QCOMPARE(total(window), QStringLiteral("716"));

    // The price field is never empty: it keeps its "0" on entering.
    price->setFocus();
    QTRY_VERIFY(price->hasFocus());
    QCOMPARE(price->text(), QStringLiteral("0"));
}

void TestSettlementSum::digitFilter_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    // The whole text after the paste, which follows a typed "123": pasting "99" gives "12399".
    QTest::addColumn<QString>("shown");
    for (const char* field : {"priceEdit", "feeEdit", "shippingEdit"}) {
        QTest::addRow("%s digits", field) << field << "99"
                                          << "12399";
        // Full-width digits and group separators, as an input method or a spreadsheet gives them.
        QTest::addRow("%s full-width", field) << field << QStringLiteral("１，０００") << "1231000";
        QTest::addRow("%s separators", field) << field << "4,500"
                                              << "1234500";
        // One letter refuses the paste as a whole; not even the digits of "12a" are added.
        QTest::addRow("%s letters", field) << field << "12a"
                                           << "123";
    }
}

void TestSettlementSum::digitFilter() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    GV010000 window;
    QLineEdit* amount = edit(window, qPrintable(field));
    amount->end(false);
    // Only 1, 2 and 3 get through, and the "1" replaces the initial "0".
    QTest::keyClicks(amount, "a-1+b2 .3,e");
    QCOMPARE(amount->text(), QStringLiteral("123"));

    // The usual editing keys: paste, undo, select all and type over, copy.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(amount->text(), shown);
    // Undo takes the paste back in one step; where the paste was refused, the text is "123" before
    // and after.
    QTest::keyClick(amount, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(amount->text(), QStringLiteral("123"));
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(amount, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123"));
    // Copying left everything selected, so the first digit replaces the old text.
    QTest::keyClicks(amount, "600");
    QCOMPARE(amount->text(), QStringLiteral("600"));
    // Typed with the input method on: the full-width digits it commits are taken as ASCII.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("５"));
    // A commit arrives without a key press, so filtering key events alone would not catch it.
    QCoreApplication::sendEvent(amount, &commit);
    QCOMPARE(amount->text(), QStringLiteral("6005"));
    amount->home(false);
    QTest::keyClick(amount, Qt::Key_Delete);
    QCOMPARE(amount->text(), QStringLiteral("005"));
}

QTEST_MAIN(TestSettlementSum)
#include "tst_settlementsum.moc"
