#include "MainWindowDriver.h"
#include "settings/Settings.h"

#include <QFile>
#include <QSettings>
#include <QTableView>

#include <sqlite3.h>

namespace {

// Clicks the row shown at that position, with Ctrl or Shift held as given.
void clickRow(GV000000& w, int row, Qt::KeyboardModifiers keys = {}) {
    QTableView* list = w.resultList();
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, cell.center());
}

// A register of five listed rows, a1 .. a5 in the order shown.
struct ListedWindow {
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w;
    ListedWindow() : w(QStringList{fill(db)}) {
        w.show();
        searchAll(w);
        QApplication::setActiveWindow(&w);
    }
    static QString fill(const TempDatabase& db) {
        db.createTable();
        for (int i = 1; i <= 5; ++i)
            db.insertColumns({{0, QStringLiteral("a%1").arg(i)},
                              {1, QStringLiteral("品%1").arg(i)},
                              {11, QStringLiteral("2015/03/1%1 10:00").arg(6 - i)}});
        return db.path();
    }
    QStringList storedIds() const {
        QStringList ids;
        for (const auto& row : storedRows(db.path()))
            ids << QString::fromUtf8(*row[0]);
        return ids;
    }
};

} // namespace

class TestSelectedRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with the list as a new user sees it: no remembered sort or columns.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // Ctrl+click adds rows, Shift+click a range; one question names their count, and only
    // the answer Ok deletes them, all together.
    void deletesTheSelectedRowsTogether_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("OK") << Msg::Answer::Ok << QStringList{"a2"};
        QTest::newRow("キャンセル") << Msg::Answer::Cancel << QStringList{"a1", "a2", "a3", "a4", "a5"};
    }
    void deletesTheSelectedRowsTogether() {
        QFETCH(Msg::Answer, answer);
        QFETCH(QStringList, left);
        ListedWindow l;
        QCOMPARE(shownIds(l.w), (QStringList{"a1", "a2", "a3", "a4", "a5"}));
        clickRow(l.w, 0);
        clickRow(l.w, 2, Qt::ControlModifier);
        clickRow(l.w, 4, Qt::ShiftModifier);
        QCOMPARE(l.w.resultList()->selectionModel()->selectedRows().size(), 4);

        l.dialogs.answerMessages({answer});
        QSignalSpy searched(&l.w, &GV000000::searchFinished);
        action(l.w, "deleteAction")->trigger();
        QCOMPARE(l.dialogs.messages.first().text, QStringLiteral("選択した4件を削除しますか？"));
        QCOMPARE(l.storedIds(), left);
        if (answer == Msg::Answer::Ok) {
            QCOMPARE(l.dialogs.lastMessage().text, QStringLiteral("4件を削除しました！"));
            QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0; }, 10000));
            QCOMPARE(shownIds(l.w), QStringList{"a2"});
        }
    }

    // While another program holds the file, none of the selected rows is deleted.
    void allOrNone() {
        ListedWindow l;
        clickRow(l.w, 1);
        clickRow(l.w, 3, Qt::ControlModifier);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(l.db.path()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; DELETE FROM GAVELO WHERE AUCTIONID = 'a5';", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        l.dialogs.answerMessages({Msg::Answer::Ok});
        action(l.w, "deleteAction")->trigger();
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(l.dialogs.lastMessage().icon, Msg::Icon::Error);
        QVERIFY(l.dialogs.lastMessage().text.startsWith(
            QStringLiteral("削除に失敗しました。どの行も削除されていません。")));
        QCOMPARE(l.storedIds(), (QStringList{"a1", "a2", "a3", "a4", "a5"}));
    }

    // 選択した行をCSV出力… writes the selected rows only, in the order shown.
    void exportsTheSelection() {
        ListedWindow l;
        clickRow(l.w, 3);
        clickRow(l.w, 1, Qt::ControlModifier);
        const QString csv = l.db.folder() + QStringLiteral("/selected.csv");
        l.dialogs.answerFileDialogs({csv});
        action(l.w, "csvSelectionAction")->trigger();
        QVERIFY(waitIdle(l.w));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].startsWith("\"a2\"") && lines[2].startsWith("\"a4\""));
    }
};

QTEST_MAIN(TestSelectedRows)
#include "tst_selectedrows.moc"
