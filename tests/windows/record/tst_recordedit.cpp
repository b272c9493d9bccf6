#include "PictureBox.h"
#include "RecordWindowSupport.h"
#include "TempDatabase.h"

#include <QPlainTextEdit>
#include <QTextBrowser>

using namespace recordtest;

namespace {

void writeImage(const QString& path, QSize size) {
    QVERIFY(QImage(size, QImage::Format_RGB32).save(path, "JPG"));
}

} // namespace

class TestRecordEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadShowsRowAndSaveReplacesIt();
    void amountsOfStoredRows_data();
    void amountsOfStoredRows();
    void unknownAuctionIdOpensEmpty();
    void storedNamesStayInImageFolder_data();
    void storedNamesStayInImageFolder();
    void changedAuctionIdSavesUnderNewId();
    void rowWithoutIdIsSavedOnlyWithAnId();
    void escapeKeepsWindowOpen();
};

void TestRecordEdit::loadShowsRowAndSaveReplacesIt() {
    TempDatabase db;
    db.createTable();
    const QString folder = QDir(db.folder()).filePath("register");
    QDir().mkpath(folder);
    writeImage(QDir(folder).filePath("a.jpg"), {30, 20});
    writeImage(QDir(folder).filePath("c.jpg"), {12, 34});
    db.insertRow(storedRow("e1", {"a.jpg", "missing.jpg", "c.jpg"}));

    RecordingDialogs dialogs;
    GV010000 window(db.path(), "e1");
    QCOMPARE(window.windowTitle(), QStringLiteral("DBレコード編集"));
    QVERIFY(child<QPushButton>(window, "fetchButton")->isHidden());
    QCOMPARE(text(window, "auctionIdEdit"), QStringLiteral("e1"));
    QCOMPARE(text(window, "titleEdit"), QStringLiteral("古いカメラ"));
    QCOMPARE(text(window, "sellerIdEdit"), QStringLiteral("seller-9"));
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "feeEdit"), QStringLiteral("216"));
    QCOMPARE(total(window), QStringLiteral("9999"));
    QCOMPARE(text(window, "startTimeEdit"), QStringLiteral("2015/03/01 21:00"));
    QCOMPARE(text(window, "telEdit"), QStringLiteral("03-1234-5678"));
    QCOMPARE(child<QPlainTextEdit>(window, "otherEdit")->toPlainText(), QStringLiteral("good deal"));
    QCOMPARE(text(window, "locationEdit"), QStringLiteral("大阪府"));
    QVERIFY(child<QTextBrowser>(window, "descriptionView")->toPlainText().contains("stored HTML"));

    // Images 1 and 3 from the image folder; 2 is missing and stays empty.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);
    QTRY_COMPARE(box(window, 3)->state(), PictureBox::State::Shown);
    QCOMPARE(box(window, 3)->image().size(), QSize(12, 34));
    QCOMPARE(box(window, 2)->state(), PictureBox::State::Empty);
    // Not a saved record yet: the viewer has nothing.
    QVERIFY(!window.getGavelord());

    edit(window, "shippingEdit")->setText("800");
    QCOMPARE(total(window), QStringLiteral("2216"));
    child<QPlainTextEdit>(window, "otherEdit")->setPlainText("paid\nshipped");
    save(window);

    QVERIFY(dialogs.fileDialogs.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("データベース作成完了！"));
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::None);
    QList<std::optional<QString>> expected;
    for (const QString& value : storedRow("e1", {"a.jpg", "", "c.jpg"}))
        expected.append(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    expected[5] = "800";
    expected[6] = "2216";
    expected[16] = "paid\nshipped";
    QCOMPARE(*db.row("e1"), expected);
    QCOMPARE(db.rowCount(), 1);
    QCOMPARE(window.getGavelord()->getImageList()->at(1), OptText(QString()));
}

void TestRecordEdit::amountsOfStoredRows_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("storedTotal");
    QTest::addColumn<QString>("shownPrice");
    QTest::addColumn<QString>("shownTotal");
    QTest::addColumn<QString>("totalAfterShipping100");

    QTest::newRow("no price") << ""
                              << ""
                              << ""
                              << "0"
                              << ""
                              << "100";
    QTest::newRow("stored total wins") << "1200"
                                       << "216"
                                       << "9999"
                                       << "1200"
                                       << "9999"
                                       << "1516";
    QTest::newRow("stored thousands") << "200"
                                      << "1,000"
                                      << "1200"
                                      << "200"
                                      << "1200"
                                      << "1300";
    QTest::newRow("unreadable fee") << "200"
                                    << "1.5"
                                    << "7"
                                    << "200"
                                    << "7"
                                    << "7";
}

void TestRecordEdit::amountsOfStoredRows() {
    QFETCH(QString, price);
    QFETCH(QString, fee);
    QFETCH(QString, storedTotal);
    QFETCH(QString, shownPrice);
    QFETCH(QString, shownTotal);
    QFETCH(QString, totalAfterShipping100);

    TempDatabase db;
    db.createTable();
    QStringList row = storedRow("m1", {"", "", ""});
    row[3] = price;
    row[4] = fee;
    row[5] = QString();
    row[6] = storedTotal;
    db.insertRow(row);

    GV010000 window(db.path(), "m1");
    QCOMPARE(text(window, "priceEdit"), shownPrice);
    QCOMPARE(text(window, "settlementPriceEdit"), shownPrice);
    QCOMPARE(total(window), shownTotal);
    edit(window, "shippingEdit")->setText("100");
    QCOMPARE(total(window), totalAfterShipping100);
}

void TestRecordEdit::unknownAuctionIdOpensEmpty() {
    TempDatabase db;
    db.createTable();
    db.insertRow(storedRow("there", {"", "", ""}));
    RecordingDialogs dialogs;
    GV010000 window(db.path(), "gone");
    QCOMPARE(window.windowTitle(), QStringLiteral("DBレコード編集"));
    QVERIFY(child<QPushButton>(window, "fetchButton")->isHidden());
    QCOMPARE(text(window, "auctionIdEdit"), QString());
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("0"));
    QCOMPARE(total(window), QStringLiteral("-"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordEdit::storedNamesStayInImageFolder_data() {
    QTest::addColumn<QString>("storedName"); // "%outside%": the outside file's absolute path
    QTest::newRow("parent folder") << "../outside.jpg";
    QTest::newRow("absolute path") << "%outside%";
    QTest::newRow("dot dot") << "..";
}

void TestRecordEdit::storedNamesStayInImageFolder() {
    QFETCH(QString, storedName);
    TempDatabase db;
    db.createTable();
    QDir().mkpath(QDir(db.folder()).filePath("register"));
    const QString outside = QDir(db.folder()).filePath("outside.jpg");
    writeImage(outside, {10, 10});
    storedName.replace("%outside%", outside);
    db.insertRow(storedRow("u1", {storedName, "", ""}));

    RecordingDialogs dialogs;
    GV010000 window(db.path(), "u1");
    QCOMPARE(box(window, 1)->state(), PictureBox::State::Empty);
    save(window);
    QCOMPARE(db.row("u1")->at(19), std::nullopt);
}

void TestRecordEdit::changedAuctionIdSavesUnderNewId() {
    TempDatabase db;
    db.createTable();
    db.insertRow(storedRow("old", {"", "", ""}));
    RecordingDialogs dialogs;
    GV010000 window(db.path(), "old");
    edit(window, "auctionIdEdit")->setText("new");
    save(window);

    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("データベース作成完了！"));
    QCOMPARE(db.rowCount(), 2);
    QCOMPARE(db.row("new")->at(1), OptText(QStringLiteral("古いカメラ")));
    QVERIFY(db.row("old"));
}

void TestRecordEdit::rowWithoutIdIsSavedOnlyWithAnId() {
    TempDatabase db;
    db.createRowsWithoutIds();
    RecordingDialogs dialogs;
    GV010000 window(db.path(), std::int64_t(2));
    QCOMPARE(window.windowTitle(), QStringLiteral("DBレコード編集"));
    QCOMPARE(text(window, "titleEdit"), QStringLiteral("無番2"));
    QCOMPARE(text(window, "auctionIdEdit"), QString());

    // Without an ID it would be one more row that nothing tells apart.
    save(window);
    QCOMPARE(dialogs.messages,
             (QList<MessageRequest>{{QStringLiteral("オークションIDを入力してください。"),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}}));
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    const QStringList all{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き"};
    QCOMPARE(db.storedRows(), all);

    edit(window, "auctionIdEdit")->setText("n2");
    save(window);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("データベース作成完了！"));
    QCOMPARE(db.storedRows(), (QStringList{all[0], all[2], "4:n2:無番2"}));
    // Saved, the row is found by its ID: the next save replaces it by that.
    edit(window, "shippingEdit")->setText("800");
    save(window);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("データベース作成完了！"));
    QCOMPARE(db.rowCount(), 3);
    QCOMPARE(db.row("n2")->at(5), OptText("800"));
}

void TestRecordEdit::escapeKeepsWindowOpen() {
    GV010000 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit* name = edit(window, "nameEdit");
    name->setFocus();
    QTest::keyClicks(name, "abc");
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(name->text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestRecordEdit)
#include "tst_recordedit.moc"
