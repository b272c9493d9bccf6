/*
 * Deletes one of two records through the main window, then undoes it with Ctrl+Z, checking the
 * list, the stored rows and the picture files after each step. The rows and the folder are
 * recorded before the window opens, so the end state can be compared with them exactly. Both
 * commands start a new listing, which the test awaits through searchFinished before it reads the
 * list.
 */
#include "MainWindowDriver.h"
#include "support/FileTree.h"
#include "support/TestFiles.h"

#include <QMenu>
#include <QMenuBar>

// 削除 in the main window sets the deleted rows' own pictures aside in 削除済み, and
// ツール > 元に戻す (Ctrl+Z) right after puts the rows and pictures back and lists them again.
class TestDeleteUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void deleteThenUndoFromTheWindow();
};

void TestDeleteUndo::deleteThenUndoFromTheWindow() {
    TempDatabase db;
    db.createTable();
    // u1 has one picture of its own and shares both.jpg with u2, so deleting u1 may move u1_1.jpg
    // only.
    db.insertColumns({{0, "u1"}, {1, QStringLiteral("一")}, {19, "u1_1.jpg"}, {20, "both.jpg"}});
    db.insertColumns({{0, "u2"}, {1, QStringLiteral("二")}, {19, "both.jpg"}});
    const QString folder = QDir(db.folder()).filePath("register");
    writeFile(QDir(folder).filePath("u1_1.jpg"), "u1's own");
    writeFile(QDir(folder).filePath("both.jpg"), "shared");
    const QStringList rowsBefore = db.storedRows();
    const QMap<QString, QByteArray> filesBefore = tree(folder);

    RecordingDialogs dialogs;
    GV000000 w({db.path()});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* undo = action(w, "undoDeleteAction");
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    QVERIFY(w.menuBar()->findChild<QMenu*>("toolsMenu")->actions().contains(undo));
    QVERIFY(!undo->isEnabled());
    searchAll(w);
    QCOMPARE(shownIds(w).size(), 2);

    // Looked up by ID, since neither row has an end time and the order is not what is tested.
    const int row = int(shownIds(w).indexOf("u1"));
    w.resultList()->selectRow(row);
    dialogs.clear();
    // Queued before the command, which asks while it runs.
    dialogs.answerMessages({Msg::Answer::Ok, Msg::Answer::Ok});
    QSignalSpy finished(&w, &GV000000::searchFinished);
    action(w, "deleteAction")->trigger();
    QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("「削除済み」")));
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(shownIds(w), QStringList{"u2"});
    QCOMPARE(readAll(QDir(folder).filePath("削除済み/u1_1.jpg")), QByteArray("u1's own"));
    QCOMPARE(readAll(QDir(folder).filePath("both.jpg")), QByteArray("shared")); // u2 still names it
    QVERIFY(undo->isEnabled());

    // Ctrl+Z in the list, as the user presses it.
    dialogs.clear();
    // Otherwise the listing after the deletion would satisfy the wait for the one after the undo.
    finished.clear();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.resultList()->setFocus();
    // Sent to the native window so that the key goes through shortcut handling; the window has to
    // be active for that.
    QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dialogs.messages.size(), 1);
    // One picture, not two: both.jpg was never moved.
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("1件のレコードと1個の画像を元に戻しました。"));
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(shownIds(w).size(), 2);
    QCOMPARE(db.storedRows(), rowsBefore);
    QMap<QString, QByteArray> filesNow = tree(folder);
    filesNow.remove("削除済み"); // the folder stays, empty, for the next delete
    QCOMPARE(filesNow, filesBefore);
    QVERIFY(!undo->isEnabled());
}

QTEST_MAIN(TestDeleteUndo)
#include "tst_deleteundo.moc"
