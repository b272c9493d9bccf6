/*
 * Checks that a register which cannot be written is still searched and exported, while the
 * commands that would change it are off, using a main window over a temporary database. The
 * data-driven test locks the file, the folder or neither, searches through the form, and compares
 * the actions, the status label and the folder's contents with what that row expects. The other
 * test opens a writable register in a window that started on a locked one. A locked case is
 * skipped where the system cannot make the path read-only.
 */
#include "support/ChildLookup.h"
#include "support/ReadOnlyPath.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
// These need no selected row, so the second test, which runs no search, can check them.
const QStringList kWriteCommands = {"csvImportAction", "newAuctionAction", "manualEntryAction"};
const QStringList kRowWriteCommands = {"editAction", "duplicateAction", "deleteAction"};

bool enabled(const GV000000& w, const QString& name) {
    return child<QAction>(w, qPrintable(name))->isEnabled();
}

// A whole-table search through the form, waited for; then the first row selected.
void searchAndSelect(GV000000& w) {
    QSignalSpy finished(&w, &GV000000::searchFinished);
    // Queued before the action is triggered, so that the click arrives from the form's own event
    // loop; placed after trigger(), it would come too late for a form that blocks until it is
    // closed.
    QTimer::singleShot(0, &w, [&w] { child<QPushButton>(*w.searchForm(), "decideButton")->click(); });
    child<QAction>(w, "searchAction")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0 && !w.isSearching(); }, 60000));
    QTableView* list = w.findChild<QTableView*>();
    QVERIFY(list && list->model()->rowCount() > 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    QVERIFY(list->selectionModel()->hasSelection());
}
} // namespace

class TestReadOnlyRegister : public QObject {
    Q_OBJECT
private slots:
    // A register in a folder the program cannot write (another user's, a read-only medium) is
    // searched and listed; what would write is off, and the status bar says why.
    void searchesWithTheWritingCommandsOff_data() {
        QTest::addColumn<QString>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("writable") << QString() << QString();
        QTest::newRow("file") << "file"
                              << QStringLiteral("読み取り専用：このDBファイルには書き込めないため、"
                                                "登録・編集・削除・取り込みはできません");
        QTest::newRow("folder") << "folder"
                                << QStringLiteral("読み取り専用：DBファイルのフォルダーに書き込めないため、"
                                                  "登録・編集・削除・取り込みはできません");
    }
    void searchesWithTheWritingCommandsOff() {
        QFETCH(QString, readOnly);
        QFETCH(QString, reason);
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(50);
        // WAL mode is stored in the file itself. SQLite normally keeps -wal and -shm files beside
        // such a database, which makes a locked folder the hard case and gives the folder listing
        // at the end its point.
        db.exec(QStringLiteral("pragma journal_mode = wal"));
        // Declared after db and before the window, so the window is destroyed first, then the
        // guard, and the temporary database last.
        std::unique_ptr<ReadOnlyPath> guard;
        if (!readOnly.isEmpty()) {
            guard = std::make_unique<ReadOnlyPath>(readOnly == "file" ? db.path() : db.folder());
            if (!guard->made())
                QSKIP("this system gives no way to make it read-only");
        }
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        searchAndSelect(w);
        QCOMPARE(w.findChild<QTableView*>()->model()->rowCount(), 50);
        QVERIFY(dialogs.messages.isEmpty());
        const bool writable = reason.isEmpty();
        // A double click on a row opens no record window to save from.
        QTableView* list = w.findChild<QTableView*>();
        // Left out for the writable register, where the double click would open a modal record
        // window and hold up the test.
        if (!writable) {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(list->model()->index(0, 0)).center());
            const QWidgetList windows = QApplication::topLevelWidgets();
            QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget* t) { return t->isVisible(); }),
                     1);
        }

        for (const QString& name : kWriteCommands + kRowWriteCommands)
            QVERIFY2(enabled(w, name) == writable, qPrintable(name));
        // Searching and the exports stay.
        for (const QString name : {"searchAction", "csvAction", "backupAction"})
            QVERIFY2(enabled(w, name), qPrintable(name));
        const QLabel* label = child<QLabel>(w, "accessLabel");
        QCOMPARE(label->isVisible(), !writable);
        QCOMPARE(label->text(), reason);
        // Reading left nothing beside the register.
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"register.gvb"});
    }

    // Opening a writable register after a read-only one turns the commands back on.
    void anotherRegisterTurnsThemBackOn() {
        TempDatabase locked;
        locked.createTable();
        // Locked after createTable(), which has to write in that folder.
        ReadOnlyPath guard(locked.folder());
        if (!guard.made())
            QSKIP("this system gives no way to make it read-only");
        TempDatabase open;
        open.createTable();
        RecordingDialogs dialogs;
        GV000000 w({locked.path()});
        QVERIFY(!enabled(w, "csvImportAction"));
        w.openWindow(open.path());
        for (const QString& name : kWriteCommands)
            QVERIFY2(enabled(w, name), qPrintable(name));
        // This window is not shown, so isVisible() would be false whatever the label's own state;
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(child<QLabel>(w, "accessLabel")->isHidden());
    }
};

QTEST_MAIN(TestReadOnlyRegister)
#include "tst_readonlyregister.moc"
