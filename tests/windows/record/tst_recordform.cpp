/*
 * Checks column by column that a record put into the form's widgets reads back equal, and that
 * typing into one widget changes that column alone. The data method pairs a column index with the
 * object name of the widget to type in. The test turns a row of texts into a record, shows it in a
 * form built over bare widgets without the record window, and compares what the form reads back.
 * It then types one character, compares the values column by column, and marks the result as saved
 * to see the change state clear.
 */
#include "RecordWindowSupport.h"
#include "store/DbMNG.h"
#include "windows/record/AmountEdit.h"
#include "windows/record/DescriptionView.h"
#include "windows/record/RecordForm.h"

#include <QPlainTextEdit>

using namespace recordtest;

// The form is the one mapping between the record window's fields and a record: every column
// a row holds comes back from the fields as it went in, and nothing else than a typed change
// counts as one.
class TestRecordForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void roundTripOfEveryColumn_data();
    void roundTripOfEveryColumn();
};

void TestRecordForm::roundTripOfEveryColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("widget"); // the field a user types a change into
    // The position in this list is the column index, so it needs an entry for each column the loop
    // below reaches. An empty name, as at 6 and 18 to 21, means that nothing is typed for that
    // column and only the round trip is checked.
    const QStringList fields{"auctionIdEdit",
                             "titleEdit",
                             "sellerIdEdit",
                             "priceEdit",
                             "feeEdit",
                             "shippingEdit",
                             "",
                             "initPriceEdit",
                             "bidOrBuyEdit",
                             "bidsEdit",
                             "startTimeEdit",
                             "endTimeEdit",
                             "postNumEdit",
                             "addressEdit",
                             "nameEdit",
                             "telEdit",
                             "otherEdit",
                             "locationEdit",
                             "",
                             "",
                             "",
                             ""};
    for (int column = 0; column < DbMNG::CULUM_MAX_NUM; ++column)
        QTest::addRow("%s", qPrintable(DbMNG::columnNames()[column])) << column << fields[column];
}

void TestRecordForm::roundTripOfEveryColumn() {
    QFETCH(int, column);
    QFETCH(QString, widget);
    // Columns 10 and 11 hold times, so they get "2016/01/02 03:04" and "2016/02/02 03:04"; another
    // column gets a number, 703 for column 3.
    QStringList cells = storedRow("f1", {"a.jpg", "b.jpg", "c.jpg"});
    // A value of this column's own, so that a field read into another column shows.
    cells[column] = column == 10 || column == 11 ? QStringLiteral("2016/0%1/02 03:04").arg(column - 9)
                                                 : QStringLiteral("%1").arg(700 + column);
    // The byte arrays own the text that the pointers refer to, so they must stay alive and
    // unchanged until the record has been built. Lengths are counted in bytes, not characters.
    std::vector<QByteArray> utf8;
    std::vector<const char*> texts;
    std::vector<int> lengths;
    for (const QString& cell : cells)
        utf8.push_back(cell.toUtf8());
    for (const QByteArray& bytes : utf8) {
        texts.push_back(bytes.constData());
        lengths.push_back(int(bytes.size()));
    }
    const Gavelord record =
        DbMNG::recordOf(DBRecord::fromUtf8(int(cells.size()), texts.data(), lengths.data(), std::nullopt));

    // The form alone, over fields of its own.
    QWidget page;
    // The page is the parent of these widgets and deletes them. It is declared before the form, so
    // the form is destroyed while its widgets still exist.
    RecordWidgets w;
    const auto line = [&page](const char* name) {
        auto* edit = new QLineEdit(&page);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto amount = [&page](const char* name) {
        auto* edit = new AmountEdit(&page);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    w.auctionId = line("auctionIdEdit");
    w.title = line("titleEdit");
    w.sellerId = line("sellerIdEdit");
    w.location = line("locationEdit");
    w.price = amount("priceEdit");
    w.bids = line("bidsEdit");
    w.initPrice = line("initPriceEdit");
    w.startTime = line("startTimeEdit");
    w.endTime = line("endTimeEdit");
    w.bidOrBuy = line("bidOrBuyEdit");
    w.postNum = line("postNumEdit");
    w.address = line("addressEdit");
    w.name = line("nameEdit");
    w.tel = line("telEdit");
    w.other = new QPlainTextEdit(&page);
    w.other->setObjectName("otherEdit");
    w.settlementPrice = line("settlementPriceEdit");
    w.fee = amount("feeEdit");
    w.shipping = amount("shippingEdit");
    w.total = new QLabel(&page);
    w.descriptionView = new DescriptionView(&page);
    for (PictureBox*& picture : w.pictures)
        picture = new PictureBox(&page);
    RecordForm form(w);

    form.show(record);
    QCOMPARE(form.record(), record);
    QVERIFY(!form.changed());
    // The settlement price is no column of its own in the list above; after show() it repeats the
    // record's price, or is empty when there is none.
    QCOMPARE(w.settlementPrice->text(), record.getPrice().value_or(QString()));

    // A change typed into the column's field is a change, and reads back into that column only.
    if (widget.isEmpty())
        return;
    // Only the multi-line field is found as a QPlainTextEdit; for other names the lookup gives
    // null and the field is a line edit. The appended 9 turns 703 into 7039.
    if (auto* plain = page.findChild<QPlainTextEdit*>(widget))
        plain->setPlainText(plain->toPlainText() + "9");
    else
        page.findChild<QLineEdit*>(widget)->setText(page.findChild<QLineEdit*>(widget)->text() + "9");
    QVERIFY(form.changed());
    Gavelord expected = record;
    const Gavelord changed = form.record();
    QStringList differing;
    // Both lists are in column order, so the index of a difference names its column. A change that
    // spilled into a second column would make the list longer than one.
    const std::vector<OptText> before = DbMNG::valuesOf(record);
    const std::vector<OptText> after = DbMNG::valuesOf(changed);
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k] != after[k])
            differing << DbMNG::columnNames()[int(k)];
    QCOMPARE(differing, QStringList{DbMNG::columnNames()[column]});
    QCOMPARE(after[size_t(column)], OptText(cells[column] + "9"));
    // The record just read becomes the state that later changes are measured against, so the same
    // field contents no longer count as changed.
    form.markSaved(changed);
    QVERIFY(!form.changed());
}

QTEST_MAIN(TestRecordForm)
#include "tst_recordform.moc"
