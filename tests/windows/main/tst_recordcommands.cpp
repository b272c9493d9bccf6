/*
 * Runs the edit, delete, item page and CSV export commands on temporary registers and checks what
 * the user is told, what stays stored and what is written. Most tests take a register whose search
 * has already filled a DbMNG and pass a listed row's index to RecordCommands. Messages, file
 * dialogs and opened pages go to recorders, which are created, and given their answers, before the
 * command runs. Record windows and the search form open as modal windows that block their caller,
 * so timers started beforehand operate them from inside the nested event loop.
 */
#include "ModalRecordWindow.h"
#include "store/StoreErrors.h"
#include "windows/main/RecordCommands.h"

#include "settings/Settings.h"
#include "store/DbMNG.h"
#include "store/SearchQuery.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingOpener.h"
#include "support/TempDatabase.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {
// The order gives the tests fixed row indexes: in SearchedRegister 0 is A1, 1 is B2 and 2 is C3.
const QString kAllRows = QStringLiteral("select * from GAVELO order by AUCTIONID");

// The marker text keeps a file that was not written apart from one that was written empty, and
// shows up in the failed comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The first line of an export of every column.
QByteArray fullHeader() {
    QByteArray line;
    // The comma goes before each name but the first, so two names X and Y give "X","Y" and no
    // comma is left at the end of the line.
    for (const QString& name : DbMNG::columnNames())
        line += (line.isEmpty() ? "\"" : ",\"") + name.toUtf8() + '"';
    return line + "\r\n";
}

// Runs the export on a task of its own and waits until it has ended and told its end.
void exportAndWait(const std::optional<QString>& dbFilePath, const DbMNG* store) {
    // The task is local and the export reads the caller's store, so both must last until the task
    // is idle. When the command refuses at once, the task is not busy and the wait ends
    // immediately.
    ExchangeTask task(nullptr);
    RecordCommands::exportCsv(nullptr, task, dbFilePath, store);
    QVERIFY(QTest::qWaitFor([&] { return !task.isBusy(); }, 30000));
}

// A register of three records and the store of a search over all of them.
struct SearchedRegister {
    // Declared before the store, so the store is destroyed first, while the database it points to
    // still exists.
    TempDatabase db;
    DbMNG store;

    SearchedRegister() {
        db.createTable();
        db.insertRow({"A1", "腕時計"});
        db.insertRow({"B2", "カメラ"});
        db.insertRow({"C3", "万年筆"});
        store.setDbFilePath(db.path());
        store.setCommand({kAllRows, {}});
        const WorkResult r = queryAndWait(store);
        QVERIFY(r.isDone());
        QCOMPARE(store.getList().size(), size_t(3));
    }
};

// The register of two rows stored without an auction ID and one with it, searched as the search
// form does: listed 無番1 (rowid 1), 無番2 (rowid 2), n1 (rowid 3).
struct RegisterWithoutIds {
    TempDatabase db;
    DbMNG store;

    RegisterWithoutIds() {
        db.createRowsWithoutIds();
        store.setDbFilePath(db.path());
        // The tests address rows by index and need a settled order. kAllRows would not give one
        // here: it sorts by AUCTIONID, which leaves the two NULL rows in no defined order between
        // themselves.
        store.setCommand(SearchQuery().command());
        QVERIFY(queryAndWait(store).isDone());
        QCOMPARE(store.getList().size(), size_t(3));
    }
};

// "編集" of a listed row; in the record window it opens, types the auction ID and saves, then
// closes the window. Gives the title the window showed when it opened.
QString editAndSave(RegisterWithoutIds& reg, int row, const QString& auctionID) {
    // Filled from inside the window, before the ID is typed. It stays empty if no record window
    // opens, so comparing it with a title also proves that the window came up for the right row.
    QString shownTitle;
    saveInRecordWindow([&] { RecordCommands::edit(nullptr, reg.db.path(), reg.store, row); },
                       [&](GV010000& window) {
                           shownTitle = window.findChild<QLineEdit*>(QStringLiteral("titleEdit"))->text();
                           window.findChild<QLineEdit*>(QStringLiteral("auctionIdEdit"))->setText(auctionID);
                       });
    return shownTitle;
}

// Runs the action and reports the modal window it opened, closing it at once; nullptr if none.
QString modalOpenedBy(const std::function<void()>& action) {
    QString opened;
    QTimer probe;
    // A zero interval makes the timer fire whenever the event loop is idle, including the loop of
    // a modal window that action() has not yet returned from. Without it the action would block
    // for good.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(w->metaObject()->className());
            // Closing the window lets action() return. The timer keeps running, so if a second
            // modal window followed, its class name would replace the first.
            w->close();
        }
    });
    probe.start();
    action();
    // Gives the timer one more turn, for a window that was opened without blocking the action.
    QCoreApplication::processEvents();
    return opened;
}
} // namespace

// Each test builds its own register and recorders, so the order of the slots does not matter apart
// from initTestCase(). A slot ending in _data fills the table for the test of the same name, which
// then runs once per row.
class TestRecordCommands : public QObject {
    Q_OBJECT
private slots:
    // Switches Qt's standard paths to their test locations before a test creates a window or
    // writes a setting.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void editOpensTheRecordWindow();
    void doubleClickAndEditOpenTheSameRecord();
    void manualEntryOpensTheManualWindow();
    void itemPageOfTheRowShown();
    void withoutRowNothingHappens_data();
    void withoutRowNothingHappens();
    void deleteAsksAndTells_data();
    void deleteAsksAndTells();
    void failedDeleteIsReported();
    void deleteRemovesOnlyThatRow_data();
    void deleteRemovesOnlyThatRow();
    void deleteOfARowRemovedMeanwhile_data();
    void deleteOfARowRemovedMeanwhile();
    void editAndSaveOfARowWithoutId_data();
    void editAndSaveOfARowWithoutId();
    void rowWithEmptyIdTextIsFoundByRowId_data();
    void rowWithEmptyIdTextIsFoundByRowId();

    void exportProposesTheFileName_data();
    void exportProposesTheFileName();
    void exportWithoutSearchOrFile();
    void exportAfterSearch_data();
    void exportAfterSearch();
    void exportAfterCancelledSearch();
    void exportFailureIsReported();
    void commandsWaitForARunningSearch();
};

void TestRecordCommands::editOpensTheRecordWindow() {
    SearchedRegister reg;
    RecordingDialogs dialogs;
    QCOMPARE(modalOpenedBy([&] { RecordCommands::edit(nullptr, reg.db.path(), reg.store, 1); }),
             QStringLiteral("GV010000"));
}

void TestRecordCommands::doubleClickAndEditOpenTheSameRecord() {
    TempDatabase db;
    db.createTable();
    db.insertRow({"A1", "腕時計"});
    db.insertRow({"B2", "カメラ"});
    db.insertRow({"C3", "万年筆"});
    RecordingDialogs dialogs;
    GV000000 window({db.path()});
    window.show();

    // Each modal window the probe meets: the search form gets "決定" (every record), the record
    // window tells which record of which file it shows.
    QStringList opened;
    // One timer serves the whole test: it first confirms the search form, then meets the record
    // window twice, once for the double click and once for the edit command.
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* record = qobject_cast<GV010000*>(modal)) {
            const auto* id = record->findChild<QLineEdit*>(QStringLiteral("auctionIdEdit"));
            opened << (id ? id->text() : QStringLiteral("<none>")) + QLatin1Char('@') +
                          record->getDbFilePath();
            // Dismisses the window without saving, so that the double click or the action that
            // opened it can return.
            record->reject();
        } else if (auto* decide = modal->findChild<QPushButton*>(QStringLiteral("decideButton"))) {
            decide->click();
        }
    });
    probe.start();

    QSignalSpy finished(&window, &GV000000::searchFinished);
    window.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
    // wait() counts only a signal emitted after it has begun, so the search must still be running
    // when trigger() returns from the form.
    QVERIFY(finished.wait(10000));
    QTableView* list = window.resultList();
    QCOMPARE(list->model()->rowCount(), 3);

    const QModelIndex second = list->model()->index(1, 0);
    // Taken from the list instead of being written out as B2, because the search form decides the
    // order of the rows, not this test.
    const QString listed = second.data().toString();
    // As a user does it: the first click selects the row, the second makes the double click.
    const QPoint onRow = list->visualRect(second).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
    // Works on the selection the clicks left behind, so it must lead to the same record as the
    // double click.
    window.findChild<QAction*>(QStringLiteral("editAction"))->trigger();

    const QString expected = listed + QLatin1Char('@') + db.path();
    // Two equal entries show that both ways opened one window each, for the same record and the
    // same file. One entry would mean that a way did nothing, three that a window opened twice.
    QCOMPARE(opened, (QStringList{expected, expected}));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordCommands::manualEntryOpensTheManualWindow() {
    RecordingDialogs dialogs;
    GV000000 window; // no file open: the command needs none
    auto* menuItem = window.findChild<QAction*>(QStringLiteral("manualEntryAction"));
    auto* button = window.findChild<QAction*>(QStringLiteral("manualEntryButton"));
    QVERIFY(menuItem && button);
    QCOMPARE(menuItem->text(), QStringLiteral("手入力で登録(&M)"));
    QVERIFY(!menuItem->toolTip().isEmpty() && !button->toolTip().isEmpty());
    QVERIFY(!button->icon().isNull());
    QVERIFY(menuItem->isEnabled() && button->isEnabled());
    // Right after the fetch command, in its menu and on the tool bar.
    const auto follows = [&](const QList<QAction*>& actions, const char* before, QAction* after) {
        const qsizetype at = actions.indexOf(window.findChild<QAction*>(QLatin1String(before)));
        // The check on at matters: a missing command gives index -1, and at + 1 would then be 0,
        // so a command standing first would pass as its follower. Past the last action value()
        // gives nullptr, which does not match either.
        return at >= 0 && actions.value(at + 1) == after;
    };
    bool inMenu = false;
    // Goes through the whole menu bar, so the test does not depend on which menu holds the two
    // commands, only on their being neighbours.
    for (const QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            inMenu = inMenu || follows(menu->menu()->actions(), "newAuctionAction", menuItem);
    QVERIFY(inMenu);
    QVERIFY(follows(window.findChild<QToolBar*>(QStringLiteral("toolBar"))->actions(), "newAuctionButton",
                    button));

    QStringList titles;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* record = qobject_cast<GV010000*>(QApplication::activeModalWidget())) {
            titles << record->windowTitle();
            record->reject();
        }
    });
    probe.start();
    menuItem->trigger();
    button->trigger();
    // One title for the menu item and one for the tool bar button; both must open the window in
    // its manual form.
    QCOMPARE(titles, QStringList({QStringLiteral("オークション情報手入力"),
                                  QStringLiteral("オークション情報手入力")}));
}

void TestRecordCommands::itemPageOfTheRowShown() {
    SearchedRegister reg;
    RecordingDialogs dialogs;
    RecordingOpener opener;
    // The {id} part is to be replaced by the auction ID of the selected row, which the comparison
    // with the opened address checks.
    Settings::setItemPageUrl(QStringLiteral("http://127.0.0.1:9/page/{id}"));
    GV000000 window({reg.db.path()});
    window.show();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* decide = modal->findChild<QPushButton*>(QStringLiteral("decideButton")))
                decide->click();
    });
    probe.start();
    QSignalSpy finished(&window, &GV000000::searchFinished);
    window.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
    QVERIFY(finished.wait(10000));
    // The search form is done with; a modal window opened from here on is no longer confirmed by
    // the timer.
    probe.stop();

    auto* itemPage = window.findChild<QAction*>(QStringLiteral("itemPageAction"));
    QVERIFY(itemPage);
    QTableView* list = window.resultList();
    const QModelIndex shown = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(shown).center());
    QVERIFY(itemPage->isEnabled());
    itemPage->trigger();
    QCOMPARE(opener.opened, QList<QUrl>({QUrl("http://127.0.0.1:9/page/" + shown.data().toString())}));
    QVERIFY(dialogs.messages.isEmpty());

    // Without a row nothing is opened.
    RecordCommands::openItemPage(nullptr, reg.store, -1);
    // The search listed rows 0 to 2, so 3 is the first index past the end.
    RecordCommands::openItemPage(nullptr, reg.store, 3);
    QCOMPARE(opener.opened.size(), 1);
    QVERIFY(dialogs.messages.isEmpty());

    // A row stored without an auction ID has no page.
    reg.db.insertRow({"", QStringLiteral("IDなし")});
    // A store of its own is needed: reg.store still holds the rows read before this one was
    // inserted. The statement looks for NULL, so it finds the row only if the empty ID given to
    // insertRow() was stored as NULL, and it then becomes row 0.
    DbMNG withoutId;
    withoutId.setDbFilePath(reg.db.path());
    withoutId.setCommand({QStringLiteral("select * from GAVELO where AUCTIONID is null"), {}});
    QVERIFY(queryAndWait(withoutId).isDone());
    RecordCommands::openItemPage(nullptr, withoutId, 0);
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(dialogs.messages,
             QList<MessageRequest>({{QStringLiteral("この行にはオークションIDがありません。"),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}}));
}

void TestRecordCommands::withoutRowNothingHappens_data() {
    QTest::addColumn<int>("row");
    // -1 lies before the three listed rows and 3 just behind them, so both ends of the range check
    // are covered.
    QTest::newRow("no selection") << -1;
    QTest::newRow("past the rows") << 3;
}

void TestRecordCommands::withoutRowNothingHappens() {
    QFETCH(int, row);
    SearchedRegister reg;
    RecordingDialogs dialogs;
    QCOMPARE(modalOpenedBy([&] { RecordCommands::edit(nullptr, reg.db.path(), reg.store, row); }), QString());
    RecordCommands::remove(nullptr, reg.store, row);
    // Not even the question may appear: remove() has to turn the index down before it reads an ID
    // to ask about.
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(reg.db.rowCount(), 3);
}

void TestRecordCommands::deleteAsksAndTells_data() {
    QTest::addColumn<Msg::Answer>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("OK") << Msg::Answer::Ok << true;
    QTest::newRow("Cancel") << Msg::Answer::Cancel << false;
}

void TestRecordCommands::deleteAsksAndTells() {
    QFETCH(Msg::Answer, answer);
    QFETCH(bool, deleted);
    SearchedRegister reg;
    RecordingDialogs dialogs;
    dialogs.answerMessages({answer});
    RecordCommands::remove(nullptr, reg.store, 1);

    // value() gives a default request when no message was recorded, so a missing question fails
    // the comparison instead of reading outside the list.
    const MessageRequest& ask = dialogs.messages.value(0);
    QCOMPARE(ask, (MessageRequest{QStringLiteral("削除しますか？\nオークションID： B2"),
                                  QStringLiteral("確認"), Msg::Buttons::OkCancel, Msg::Icon::Question}));
    QCOMPARE(reg.db.row(QStringLiteral("B2")).has_value(), !deleted);
    QCOMPARE(reg.db.rowCount(), deleted ? 2 : 3);
    // The listed rows stay as the search left them until the next search.
    QCOMPARE(reg.store.getList().size(), size_t(3));
    // After Cancel the question must stay the only message; the rest concerns the report of a
    // finished deletion.
    if (!deleted) {
        QCOMPARE(dialogs.messages.size(), 1);
        return;
    }
    QCOMPARE(dialogs.messages.size(), 2);
    const MessageRequest& told = dialogs.messages.at(1);
    QCOMPARE(told, (MessageRequest{QStringLiteral("削除しました！\nオークションID： B2"), QString(),
                                   Msg::Buttons::Ok, Msg::Icon::None}));
}

void TestRecordCommands::failedDeleteIsReported() {
    SearchedRegister reg;
    // Dropped after the search, so the store still lists A1 while the delete statement has no
    // table to work on.
    reg.db.exec(QStringLiteral("drop table GAVELO"));
    RecordingDialogs dialogs;
    RecordCommands::remove(nullptr, reg.store, 0);
    // The question and the error. No answer was prepared, so the test counts on the recorder's
    // default reply letting the deletion go ahead.
    QCOMPARE(dialogs.messages.size(), 2);
    const MessageRequest& told = dialogs.messages.at(1);
    QCOMPARE(told, (MessageRequest{QStringLiteral("削除に失敗しました。\nオークションID： A1"),
                                   QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error}));
}

void TestRecordCommands::deleteRemovesOnlyThatRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("remaining");
    // Remaining rows are written as rowid:ID:title, with NULL for a missing ID. For a row without
    // one, the message ends right after the label.
    QTest::newRow("first row without ID")
        << 0 << "削除しました！\nオークションID： " << QStringList{"2:NULL:無番2", "3:n1:番号付き"};
    QTest::newRow("second row without ID")
        << 1 << "削除しました！\nオークションID： " << QStringList{"1:NULL:無番1", "3:n1:番号付き"};
    QTest::newRow("row with ID") << 2 << "削除しました！\nオークションID： n1"
                                 << QStringList{"1:NULL:無番1", "2:NULL:無番2"};
}

void TestRecordCommands::deleteRemovesOnlyThatRow() {
    QFETCH(int, row);
    QFETCH(QString, told);
    QFETCH(QStringList, remaining);
    RegisterWithoutIds reg;
    RecordingDialogs dialogs;
    RecordCommands::remove(nullptr, reg.store, row);
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.lastMessage(), (MessageRequest{told, QString(), Msg::Buttons::Ok, Msg::Icon::None}));
    // With two rows lacking an ID this catches a deletion that matches on the missing ID alone: it
    // would take rowids 1 and 2 together and leave one row, where two are expected.
    QCOMPARE(reg.db.storedRows(), remaining);
}

void TestRecordCommands::deleteOfARowRemovedMeanwhile_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("listedId");
    // Row 2 of the list is n1, which is looked up by its ID; row 1 is the second row without an
    // ID, stored under rowid 2.
    QTest::newRow("row with ID") << 2 << "delete from GAVELO where AUCTIONID = 'n1'"
                                 << "n1";
    QTest::newRow("row without ID") << 1 << "delete from GAVELO where rowid = 2" << QString();
    // Its rowid now belongs to another row, which stays.
    QTest::newRow("rowid given to another row") << 1
                                                << "delete from GAVELO where rowid = 2; insert into "
                                                   "GAVELO(rowid, AUCTIONID, TITLE) values(2, 'n2', '後から')"
                                                << QString();
}

void TestRecordCommands::deleteOfARowRemovedMeanwhile() {
    QFETCH(int, row);
    QFETCH(QString, meanwhile);
    QFETCH(QString, listedId);
    RegisterWithoutIds reg;
    reg.db.exec(meanwhile); // another connection, as another program's
    // Taken after the other connection's change, so the comparison at the end shows what remove()
    // did and nothing else. In the case of the reused rowid, 2:n2:後から has to survive, which a
    // deletion by rowid alone would not allow.
    const QStringList before = reg.db.storedRows();
    RecordingDialogs dialogs;
    RecordCommands::remove(nullptr, reg.store, row);
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.lastMessage(),
             (MessageRequest{QStringLiteral("削除対象のレコードが見つかりませんでした。\nオークションID： ") +
                                 listedId,
                             QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}));
    QCOMPARE(reg.db.storedRows(), before);
}

void TestRecordCommands::editAndSaveOfARowWithoutId_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<MessageRequest>("told");
    QTest::addColumn<QStringList>("stored");
    // The saved row moves from rowid 2 to 4: the old row goes and a new one is inserted, and
    // SQLite gives it the highest rowid plus one, here 3 + 1.
    QTest::newRow("new ID") << "n2"
                            << MessageRequest{QStringLiteral("保存しました。"), QString(), Msg::Buttons::Ok,
                                              Msg::Icon::None}
                            << QStringList{"1:NULL:無番1", "3:n1:番号付き", "4:n2:無番2"};
    // The typed ID belongs to rowid 3, so the insert is refused. The row being edited must still
    // be there under rowid 2, which means that a failed save may not leave its removal behind. The
    // expected text includes SQLite's own wording.
    QTest::newRow("ID already stored")
        << "n1"
        << MessageRequest{StoreErrors::auctionIdTaken("n1") +
                              QStringLiteral("\nUNIQUE constraint failed: GAVELO.AUCTIONID (19)"),
                          QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error}
        << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き"};
}

void TestRecordCommands::editAndSaveOfARowWithoutId() {
    QFETCH(QString, auctionID);
    QFETCH(MessageRequest, told);
    QFETCH(QStringList, stored);
    RegisterWithoutIds reg;
    RecordingDialogs dialogs;
    // A refused save leaves the typed ID unsaved: closing asks, and is told to drop it.
    const bool refused = told.icon == Msg::Icon::Error;
    // Ok answers the message about the save, No the question on closing. After a successful save
    // there is no such question and the second answer stays unused.
    dialogs.answerMessages({Msg::Answer::Ok, Msg::Answer::No});
    QCOMPARE(editAndSave(reg, 1, auctionID), QStringLiteral("無番2")); // that row's record
    QCOMPARE(dialogs.messages.first(), told);
    QCOMPARE(dialogs.messages.size(), refused ? 2 : 1);
    if (refused)
        QCOMPARE(dialogs.messages.last().buttonTexts, (QStringList{"保存", "破棄", "キャンセル"}));
    QCOMPARE(reg.db.storedRows(), stored);
}

void TestRecordCommands::rowWithEmptyIdTextIsFoundByRowId_data() {
    QTest::addColumn<bool>("edit"); // false: "削除"
    QTest::addColumn<MessageRequest>("told");
    QTest::addColumn<QStringList>("stored");
    // Both cases expect the same result as for a row whose ID is NULL, including the move from
    // rowid 2 to 4 on saving.
    QTest::newRow("delete") << false
                            << MessageRequest{QStringLiteral("削除しました！\nオークションID： "), QString(),
                                              Msg::Buttons::Ok, Msg::Icon::None}
                            << QStringList{"1:NULL:無番1", "3:n1:番号付き"};
    QTest::newRow("edit and save") << true
                                   << MessageRequest{QStringLiteral("保存しました。"), QString(),
                                                     Msg::Buttons::Ok, Msg::Icon::None}
                                   << QStringList{"1:NULL:無番1", "3:n1:番号付き", "4:n2:無番2"};
}

void TestRecordCommands::rowWithEmptyIdTextIsFoundByRowId() {
    QFETCH(bool, edit);
    QFETCH(MessageRequest, told);
    QFETCH(QStringList, stored);
    // The fixture has already searched, so the listed row was read while its ID was NULL, and the
    // text is changed to '' afterwards. The command must take both for a missing ID; a strict
    // comparison with NULL would no longer find rowid 2.
    RegisterWithoutIds reg;
    // Another program wrote an empty text where this one stores none; it is listed the same.
    reg.db.exec("update GAVELO set AUCTIONID = '' where rowid = 2");
    RecordingDialogs dialogs;
    if (edit)
        QCOMPARE(editAndSave(reg, 1, "n2"), QStringLiteral("無番2"));
    else
        RecordCommands::remove(nullptr, reg.store, 1);
    QCOMPARE(dialogs.lastMessage(), told);
    QCOMPARE(reg.db.storedRows(), stored);
}

void TestRecordCommands::exportProposesTheFileName_data() {
    QTest::addColumn<QString>("dbFilePath");
    QTest::addColumn<QString>("proposed");
    // Backslash and slash must both end the folder part on whatever system the test runs, so a
    // Windows path gives shop.csv on Linux too.
    QTest::newRow("Windows path") << QStringLiteral("C:\\data\\shop.gvb") << QStringLiteral("shop.csv");
    QTest::newRow("slashes") << QStringLiteral("/home/user/data/shop.gvb") << QStringLiteral("shop.csv");
    QTest::newRow("no separator") << QStringLiteral("shop.gvb") << QStringLiteral("shop.csv");
    // Only the last dot of the file name starts the extension: 落札.2024.gvb loses .gvb and keeps
    // .2024, and the dot in the folder name plays no part.
    QTest::newRow("dots in the name")
        << QStringLiteral("D:\\落札.2024\\落札.2024.gvb") << QStringLiteral("落札.2024.csv");
    QTest::newRow("no extension") << QStringLiteral("/data/shop") << QStringLiteral("shop.csv");
    // An empty path still counts as a path and leads to the dialog, unlike std::nullopt in
    // exportWithoutSearchOrFile().
    QTest::newRow("empty") << QString() << QStringLiteral(".csv");
}

void TestRecordCommands::exportProposesTheFileName() {
    QFETCH(QString, dbFilePath);
    QFETCH(QString, proposed);
    // This store has run no search, yet the file dialog is expected: the command turns down a null
    // store beforehand, but not one without rows.
    DbMNG store;
    RecordingDialogs dialogs; // the dialog is not confirmed: nothing is written or told
    exportAndWait(dbFilePath, &store);
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const FileDialogRequest& request = dialogs.fileDialogs.at(0);
    QCOMPARE(request.initialPath, proposed);
    QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(request.title, QStringLiteral("CSV出力先ファイルを指定してください"));
    QCOMPARE(request.filter, QStringLiteral("CSV ファイル (*.csv)"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordCommands::exportWithoutSearchOrFile() {
    RecordingDialogs dialogs;
    DbMNG store;
    // Without a file the command ends silently; with a file but no store it says that there is
    // nothing to export. Neither gets as far as asking for a file name.
    exportAndWait(std::nullopt, &store);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(dialogs.fileDialogs.isEmpty());

    exportAndWait(QStringLiteral("/data/shop.gvb"), nullptr);
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("出力するデータがありません。"));
    QCOMPARE(dialogs.lastMessage().caption, QString());
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::None);
}

void TestRecordCommands::exportAfterSearch_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");
    // The row has 22 fields: the ID, the title and 20 empty ones, each still quoted. The title is
    // given as raw bytes because the file is not written in UTF-8.
    QTest::newRow("hits") << QStringLiteral("select * from GAVELO where AUCTIONID = ?") << QStringList{"B2"}
                          << fullHeader() + "\"B2\",\"\x83\x4A\x83\x81\x83\x89\"" +
                                 QByteArray(",\"\"").repeated(20) + "\r\n";
    // A search that ran but found nothing still knows its columns, so the header is written
    // without rows.
    QTest::newRow("no hits") << QStringLiteral("select * from GAVELO where AUCTIONID = ?")
                             << QStringList{"none"} << fullHeader();
    // A search that could not start has neither columns nor rows: one empty line.
    QTest::newRow("failed") << QStringLiteral("select * from NO_SUCH_TABLE") << QStringList{}
                            << QByteArray("\r\n");
}

void TestRecordCommands::exportAfterSearch() {
    QFETCH(QString, statement);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);
    SearchedRegister reg;
    DbMNG store;
    store.setDbFilePath(reg.db.path());
    store.setCommand({statement, values});
    // The result is not checked, because the last case is meant to fail and the export has to cope
    // with the store it leaves.
    queryAndWait(store);

    const QString path = QDir(reg.db.folder()).filePath(QStringLiteral("out.csv"));
    RecordingDialogs dialogs;
    dialogs.answerFileDialogs({path});
    exportAndWait(reg.db.path(), &store);
    QCOMPARE(readAll(path), expected);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage(),
             (MessageRequest{QStringLiteral("CSV作成完了！"), QString(), Msg::Buttons::Ok, Msg::Icon::None}));
}

void TestRecordCommands::exportAfterCancelledSearch() {
    TempDatabase db;
    db.createTable();
    const int total = 20000;
    db.insertSyntheticRows(total);
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand({kAllRows, {}});
    // Cancels from the first progress report, so the search stops after some rows have been read
    // but before all 20000. The export must then write just those rows.
    store.setImportProgressChanged2([&store](int) { store.ImportCancel2(); });
    QVERIFY(queryAndWait(store).isCancelled());
    const size_t read = store.getList().size();
    QVERIFY(read > 0 && read < size_t(total));

    const QString path = QDir(db.folder()).filePath(QStringLiteral("out.csv"));
    RecordingDialogs dialogs;
    dialogs.answerFileDialogs({path});
    exportAndWait(db.path(), &store);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("CSV作成完了！"));
    const QByteArray csv = readAll(path);
    QVERIFY(csv.startsWith(fullHeader()));
    // One line end for the header and one per row read: 500 rows would give 501. The ID of the
    // last row is looked for as well, so the file reaches the end of the list.
    QCOMPARE(csv.count("\r\n"), qsizetype(read) + 1);
    QVERIFY(csv.contains("\"" + store.getList().back().utf8Item(0) + "\""));
}

void TestRecordCommands::exportFailureIsReported() {
    SearchedRegister reg;
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const QString path = QDir(reg.db.folder()).filePath(QStringLiteral("missing/out.csv"));
    RecordingDialogs dialogs;
    dialogs.answerFileDialogs({path});
    exportAndWait(reg.db.path(), &reg.store);
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest& told = dialogs.lastMessage();
    QVERIFY2(told.text.startsWith(QStringLiteral("CSVファイルを出力できませんでした。\n") +
                                  QDir::toNativeSeparators(path) + '\n'),
             qPrintable(told.text));
    // The system's reason must follow the path. Its wording varies, so only the length is checked;
    // toNativeSeparators() swaps characters one for one, which is why path.size() can be used
    // here.
    QVERIFY(told.text.size() >
            QStringLiteral("CSVファイルを出力できませんでした。\n").size() + path.size() + 1);
    QCOMPARE(told.caption, QStringLiteral("エラー"));
    QCOMPARE(told.icon, Msg::Icon::Error);
    QVERIFY(!QFile::exists(path));
}

void TestRecordCommands::commandsWaitForARunningSearch() {
    // The export stays enabled during a search; the rows it would read are still being filled.
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(20000);
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand({kAllRows, {}});
    std::optional<WorkResult> result;
    // The callback writes to a local variable, so the test may not end before the search has
    // reported its end.
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    // Makes sure that the commands below really meet a search in progress and not one that has
    // already ended.
    QVERIFY(store.isQueryRunning());

    RecordingDialogs dialogs;
    exportAndWait(db.path(), &store);
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
    RecordCommands::remove(nullptr, store, 0);
    // Still just the warning from the export: during a search remove() neither asks nor reports.
    QCOMPARE(dialogs.messages.size(), 1);

    // Cancelling only asks the search to stop; the wait after it keeps the store and result alive
    // until the completion callback has run.
    store.ImportCancel2();
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
}

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
