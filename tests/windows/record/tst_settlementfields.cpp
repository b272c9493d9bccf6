#include "RecordWindowSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>

using namespace recordtest;

class TestSettlementFields : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void typingFollowsAmounts();
    void enteringAndLeavingAmountFields();
    void digitFilter_data();
    void digitFilter();
};

void TestSettlementFields::typingFollowsAmounts() {
    GV010000 window;
    QCOMPARE(total(window), QStringLiteral("-"));
    // The first digit takes the place of the "0", wherever the cursor stands.
    edit(window, "priceEdit")->home(false);
    QTest::keyClicks(edit(window, "priceEdit"), "1200");
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("1200"));
    edit(window, "feeEdit")->setText("216");
    edit(window, "shippingEdit")->setText("500");
    QCOMPARE(total(window), QStringLiteral("1916"));

    // Deleting every digit of the price puts "0" back into both price fields.
    QLineEdit* price = edit(window, "priceEdit");
    price->end(false);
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

void TestSettlementFields::enteringAndLeavingAmountFields() {
    GV010000 window;
    window.show();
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
    fee->setText("0");
    QFocusEvent fromMenu(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(fee, &fromMenu);
    QCOMPARE(fee->text(), QStringLiteral("0"));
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

void TestSettlementFields::digitFilter_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    for (const char* field : {"priceEdit", "feeEdit", "shippingEdit"}) {
        QTest::addRow("%s digits", field) << field << "99"
                                          << "12399";
        // Full-width digits and group separators, as an input method or a spreadsheet gives them.
        QTest::addRow("%s full-width", field) << field << QStringLiteral("１，０００") << "1231000";
        QTest::addRow("%s separators", field) << field << "4,500"
                                              << "1234500";
        QTest::addRow("%s letters", field) << field << "12a"
                                           << "123";
    }
}

void TestSettlementFields::digitFilter() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    GV010000 window;
    QLineEdit* amount = edit(window, qPrintable(field));
    amount->end(false);
    QTest::keyClicks(amount, "a-1+b2 .3,e");
    QCOMPARE(amount->text(), QStringLiteral("123"));

    // The usual editing keys: paste, undo, select all and type over, copy.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(amount->text(), shown);
    QTest::keyClick(amount, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(amount->text(), QStringLiteral("123"));
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(amount, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123"));
    QTest::keyClicks(amount, "600");
    QCOMPARE(amount->text(), QStringLiteral("600"));
    // Typed with the input method on: the full-width digits it commits are taken as ASCII.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("５"));
    QCoreApplication::sendEvent(amount, &commit);
    QCOMPARE(amount->text(), QStringLiteral("6005"));
    amount->home(false);
    QTest::keyClick(amount, Qt::Key_Delete);
    QCOMPARE(amount->text(), QStringLiteral("005"));
}

QTEST_MAIN(TestSettlementFields)
#include "tst_settlementfields.moc"
