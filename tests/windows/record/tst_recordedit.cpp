/*
 * Drives the record window on rows already stored in a register and checks what the window shows
 * and what a save leaves behind. A test fills a TempDatabase, opens a GV010000 on its path by
 * auction ID or by row number, edits fields and saves or closes. It then reads the database, and
 * where pictures matter the image folder, because the window alone cannot prove what was written.
 * Message boxes go to RecordingDialogs, so an answer has to be queued before the step that asks
 * for it. Columns of a row are addressed by index: 5 is the shipping cost, 6 the total, 16 the
 * free text and 19 the first picture name.
 */
#include "RecordWindowSupport.h"
#include "store/StoreErrors.h"
#include "support/TempDatabase.h"
#include "windows/record/PictureBox.h"

#include <QPlainTextEdit>
#include <QTextBrowser>

using namespace recordtest;

namespace {

// The pixels stay uninitialised, as only the size is compared. A QVERIFY that fails here leaves
// just this helper; the calling test runs on, though it is marked as failed.
void writeImage(const QString& path, QSize size) {
    QVERIFY(QImage(size, QImage::Format_RGB32).save(path, "JPG"));
}

} // namespace

// A slot named like another with _data at its end supplies that test's rows; Qt Test runs it first
// and then the test once for each row.
class TestRecordEdit : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard locations to separate folders, so files placed through them
    // stay apart from those of the user who runs the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadShowsRowAndSaveReplacesIt();
    void amountsOfStoredRows_data();
    void amountsOfStoredRows();
    void unknownAuctionIdOpensEmpty();
    void storedNamesStayInImageFolder_data();
    void storedNamesStayInImageFolder();
    void changedAuctionIdAsksWhatIsMeant_data();
    void changedAuctionIdAsksWhatIsMeant();
    void rowWithoutIdIsSavedOnlyWithAnId();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
};

// Follows one row from loading through an edit to the stored result. The row starts with a total
// that does not match its amounts and with a picture name that has no file, so the test sees what
// a save corrects and what it carries over.
void TestRecordEdit::loadShowsRowAndSaveReplacesIt() {
    TempDatabase db;
    db.createTable();
    // The image folder lies beside the database file and has its name without the ending:
    // register.gvb goes with register/.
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
    // The stored 9999 is shown as it stands, although price 1200 and fee 216 make 1416. Loading
    // does not recalculate.
    QCOMPARE(total(window), QStringLiteral("9999"));
    QCOMPARE(text(window, "startTimeEdit"), QStringLiteral("2015/03/01 21:00"));
    QCOMPARE(text(window, "telEdit"), QStringLiteral("03-1234-5678"));
    QCOMPARE(child<QPlainTextEdit>(window, "otherEdit")->toPlainText(), QStringLiteral("good deal"));
    QCOMPARE(text(window, "locationEdit"), QStringLiteral("大阪府"));
    QVERIFY(child<QTextBrowser>(window, "descriptionView")->toPlainText().contains("stored HTML"));

    // Images 1 and 3 from the image folder; 2 is missing and stays empty.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);
    QTRY_COMPARE(box(window, 3)->state(), PictureBox::State::Shown);
    // The size tells picture 3 (12 x 34) from picture 1 (30 x 20), so the gap at 2 has not moved
    // the later picture up.
    QCOMPARE(box(window, 3)->image().size(), QSize(12, 34));
    QCOMPARE(box(window, 2)->state(), PictureBox::State::Empty);
    // Not a saved record yet: the viewer has nothing.
    QVERIFY(!window.getGavelord());

    // An edited amount replaces the stored total by the sum: 1200 + 216 + 800 = 2216.
    edit(window, "shippingEdit")->setText("800");
    QCOMPARE(total(window), QStringLiteral("2216"));
    child<QPlainTextEdit>(window, "otherEdit")->setPlainText("paid\nshipped");
    save(window);

    // The register is known from loading, so the save asks for no path.
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::None);
    // Empty texts of storedRow() are NULL in the database. The second picture is expected as NULL
    // too: the name missing.jpg, which has no file, is not written back.
    QList<std::optional<QString>> expected;
    for (const QString& value : storedRow("e1", {"a.jpg", "", "c.jpg"}))
        expected.append(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    // Only the edited columns and the total that follows from them differ from the loaded row.
    expected[5] = "800";
    expected[6] = "2216";
    expected[16] = "paid\nshipped";
    QCOMPARE(*db.row("e1"), expected);
    QCOMPARE(db.rowCount(), 1);
    // The record handed to the viewer exists only after the save, and it has the same gap at the
    // second picture.
    QCOMPARE(window.getGavelord()->getImageList()->at(1), std::nullopt);
}

// The first three columns go into the row, the next two are what the window shows on opening, and
// the last is the total once 100 is typed as shipping.
void TestRecordEdit::amountsOfStoredRows_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("storedTotal");
    QTest::addColumn<QString>("shownPrice");
    QTest::addColumn<QString>("shownTotal");
    QTest::addColumn<QString>("totalAfterShipping100");

    // A missing price is shown as 0, but the missing total stays blank until an amount changes: 0
    // + 0 + 100 = 100.
    QTest::newRow("no price") << ""
                              << ""
                              << ""
                              << "0"
                              << ""
                              << "100";
    // 9999 is shown until the edit, then the sum takes over: 1200 + 216 + 100 = 1516.
    QTest::newRow("stored total wins") << "1200"
                                       << "216"
                                       << "9999"
                                       << "1200"
                                       << "9999"
                                       << "1516";
    // The comma in the stored fee is read as a thousands separator: 200 + 1000 + 100 = 1300.
    QTest::newRow("stored thousands") << "200"
                                      << "1,000"
                                      << "1200"
                                      << "200"
                                      << "1200"
                                      << "1300";
    // A fee of 1.5 cannot be added up, so the stored total of 7 stays even after the shipping is
    // typed.
    QTest::newRow("unreadable fee") << "200"
                                    << "1.5"
                                    << "7"
                                    << "200"
                                    << "7"
                                    << "7";
}

// Typing the shipping cost is what makes the window calculate, so the total is compared once
// before and once after it.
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
    // Shipping starts out empty, so the 100 typed later is the only shipping cost in the sum.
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

// An ID that no row has is not an error to the user: the window opens in edit mode with empty
// fields and no message.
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
    // With no row loaded the total is a dash, unlike a loaded row without a total, which shows an
    // empty text.
    QCOMPARE(total(window), QStringLiteral("-"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordEdit::storedNamesStayInImageFolder_data() {
    QTest::addColumn<QString>("storedName"); // "%outside%": the outside file's absolute path
    QTest::newRow("parent folder") << "../outside.jpg";
    QTest::newRow("absolute path") << "%outside%";
    QTest::newRow("dot dot") << "..";
}

// The outside picture really exists where the stored names point, so an empty box means the name
// was refused, not that the file was missing.
void TestRecordEdit::storedNamesStayInImageFolder() {
    QFETCH(QString, storedName);
    TempDatabase db;
    db.createTable();
    QDir().mkpath(QDir(db.folder()).filePath("register"));
    const QString outside = QDir(db.folder()).filePath("outside.jpg");
    writeImage(outside, {10, 10});
    // Only the absolute path row contains the placeholder; the folder is not known until the
    // database has been made.
    storedName.replace("%outside%", outside);
    db.insertRow(storedRow("u1", {storedName, "", ""}));

    RecordingDialogs dialogs;
    GV010000 window(db.path(), "u1");
    QCOMPARE(box(window, 1)->state(), PictureBox::State::Empty);
    save(window);
    // The refused name is dropped from the row by the save, not carried along.
    QCOMPARE(db.row("u1")->at(19), std::nullopt);
}

// Each row gives the new ID, the answer to the question, and then the state of the database and
// the folder. An empty message means that nothing is shown after the question.
void TestRecordEdit::changedAuctionIdAsksWhatIsMeant_data() {
    QTest::addColumn<QString>("newId");
    QTest::addColumn<Msg::Answer>("answer");
    // Rows after the save ("ID:picture name"), and the picture files then in the folder.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    const QString done = QStringLiteral("保存しました。");
    // The row gets the new ID in one statement; its picture goes with it under a name of the ID.
    QTest::newRow("IDを変更") << "new" << Msg::Answer::Yes << QStringList{"new:new_1.jpg", "other:o.jpg"}
                              << QStringList{"new_1.jpg", "o.jpg"} << done;
    // A copy with a picture of its own; the row it was made from keeps its own.
    QTest::newRow("別のレコードとして保存")
        << "new" << Msg::Answer::No << QStringList{"new:new_1.jpg", "old:a.jpg", "other:o.jpg"}
        << QStringList{"a.jpg", "new_1.jpg", "o.jpg"} << done;
    QTest::newRow("キャンセル") << "new" << Msg::Answer::Cancel << QStringList{"old:a.jpg", "other:o.jpg"}
                                << QStringList{"a.jpg", "o.jpg"} << QString();
    // Another row's ID is refused, naming it, whichever is meant; no file stays of the try.
    for (const Msg::Answer answer : {Msg::Answer::Yes, Msg::Answer::No})
        QTest::addRow("ID of another row, %s", answer == Msg::Answer::Yes ? "rename" : "copy")
            << "other" << answer << QStringList{"old:a.jpg", "other:o.jpg"} << QStringList{"a.jpg", "o.jpg"}
            << StoreErrors::auctionIdTaken("other");
}

// Saving under a changed ID can mean a rename or a copy, so the window asks. A second row named
// other is there to be collided with and must come through each case untouched.
void TestRecordEdit::changedAuctionIdAsksWhatIsMeant() {
    QFETCH(QString, newId);
    QFETCH(Msg::Answer, answer);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    TempDatabase db;
    db.createTable();
    const QDir folder(QDir(db.folder()).filePath("register"));
    QDir().mkpath(folder.path());
    writeImage(folder.filePath("a.jpg"), {30, 20});
    writeImage(folder.filePath("o.jpg"), {5, 5});
    db.insertRow(storedRow("old", {"a.jpg", "", ""}));
    db.insertRow(storedRow("other", {"o.jpg", "", ""}));

    RecordingDialogs dialogs;
    GV010000 window(db.path(), "old");
    // Waits for the picture, so the save starts from a window that has finished loading.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);
    edit(window, "auctionIdEdit")->setText(newId);
    // Queued before the save, because the question comes up while save() is running.
    dialogs.answerMessages({answer});
    save(window);

    // The first message is the question and the last one the result; after a cancel they are the
    // same.
    const MessageRequest& question = dialogs.messages.first();
    QCOMPARE(question.buttons, Msg::Buttons::YesNoCancel);
    QCOMPARE(question.buttonTexts, (QStringList{"IDを変更", "別のレコードとして保存", "キャンセル"}));
    QVERIFY(question.text.contains(QStringLiteral("「old」から「%1」").arg(newId)));
    if (message.isEmpty())
        QCOMPARE(dialogs.messages.size(), 1);
    else
        QVERIFY2(dialogs.lastMessage().text.startsWith(message), qPrintable(dialogs.lastMessage().text));
    // Looks up the three possible IDs in the order in which the expected rows are written; an ID
    // without a row adds nothing. A rename gives new:new_1.jpg and other:o.jpg.
    QStringList stored;
    for (const QString id : {"new", "old", "other"})
        if (const auto row = db.row(id))
            stored << id + ":" + row->at(19).value_or(QString());
    QCOMPARE(stored, rows);
    // Hidden files are listed too, so a temporary file left behind by a refused save would show up
    // here.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // A row under the new ID exists after a rename or a copy; either way it must have taken the
    // title along.
    if (const auto row = db.row("new"))
        QCOMPARE(row->at(1), OptText(QStringLiteral("古いカメラ")));
}

// A row without an ID can only be opened by its row number. The save is refused until an ID is
// typed, and from then on the row is treated like any other.
void TestRecordEdit::rowWithoutIdIsSavedOnlyWithAnId() {
    TempDatabase db;
    db.createRowsWithoutIds();
    RecordingDialogs dialogs;
    // The integer type selects opening by row number; a string would be taken as an auction ID.
    GV010000 window(db.path(), std::int64_t(2));
    QCOMPARE(window.windowTitle(), QStringLiteral("DBレコード編集"));
    QCOMPARE(text(window, "titleEdit"), QStringLiteral("無番2"));
    QCOMPARE(text(window, "auctionIdEdit"), QString());

    // Without an ID it would be one more row that nothing tells apart.
    save(window);
    QCOMPARE(dialogs.messages,
             (QList<MessageRequest>{{QStringLiteral("オークションIDを入力してください。"),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}}));
    // The refusal leaves the window usable, so the ID can be typed and the save repeated.
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    // Each entry is the row number, the ID and the title. All three rows must be unchanged after
    // the refused save.
    const QStringList all{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き"};
    QCOMPARE(db.storedRows(), all);

    edit(window, "auctionIdEdit")->setText("n2");
    save(window);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
    // Row 2 is gone and its content is now row 4: the save puts a new row in the place of the old
    // one and leaves rows 1 and 3 alone.
    QCOMPARE(db.storedRows(), (QStringList{all[0], all[2], "4:n2:無番2"}));
    // Saved, the row is found by its ID: the next save replaces it by that.
    edit(window, "shippingEdit")->setText("800");
    save(window);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
    // Still three rows, so the second save has not added another.
    QCOMPARE(db.rowCount(), 3);
    QCOMPARE(db.row("n2")->at(5), OptText("800"));
}

// Three ways of closing times three answers make nine rows. Only saving changes the stored text,
// and only cancelling keeps the window open.
void TestRecordEdit::closingWithChangesAsks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<Msg::Answer>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("stored");
    for (const char* how : {"Esc", "close box", "閉じる"}) {
        QTest::addRow("%s, キャンセル", how) << how << Msg::Answer::Cancel << true << "good deal";
        QTest::addRow("%s, 破棄", how) << how << Msg::Answer::No << false << "good deal";
        QTest::addRow("%s, 保存", how) << how << Msg::Answer::Yes << false << "good dealabc";
    }
}

// Closes the same window twice, first unchanged and then with typed text, so that the question is
// shown to depend on the change alone.
void TestRecordEdit::closingWithChangesAsks() {
    QFETCH(QString, how);
    QFETCH(Msg::Answer, answer);
    QFETCH(bool, open);
    QFETCH(QString, stored);
    TempDatabase db;
    db.createTable();
    db.insertRow(storedRow("e1", {"", "", ""}));
    RecordingDialogs dialogs;
    GV010000 window(db.path(), "e1");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Esc goes to whichever widget has the focus, as a real key press would; this is why the
    // window has to be up before it is called.
    const auto close = [&] {
        if (how == "Esc")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == "close box")
            window.close();
        else
            child<QAction>(window, "closeAction")->trigger();
    };
    // Nothing changed: no question.
    close();
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!window.isVisible());

    // Closing only hid the window, so the same object can be shown again and still holds its row.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* other = child<QPlainTextEdit>(window, "otherEdit");
    other->setFocus();
    // With the cursor at the end, good deal becomes good dealabc.
    other->moveCursor(QTextCursor::End);
    QTest::keyClicks(other, "abc");
    dialogs.answerMessages({answer});
    close();
    // A save started by the answer finishes later, so the window and the row are compared only
    // once it is no longer busy.
    QTRY_VERIFY(!window.isBusy());
    const MessageRequest& question = dialogs.messages.first();
    QCOMPARE(question.buttonTexts, (QStringList{"保存", "破棄", "キャンセル"}));
    QCOMPARE(window.isVisible(), open);
    // The field keeps the typed text even after discarding; the stored row is what tells the
    // answers apart.
    QCOMPARE(other->toPlainText(), QStringLiteral("good dealabc"));
    QCOMPARE(db.row("e1")->at(16), OptText(stored));
}

// The .moc file has to be included after this because the class with Q_OBJECT is declared in a
// .cpp file.
QTEST_MAIN(TestRecordEdit)
#include "tst_recordedit.moc"
