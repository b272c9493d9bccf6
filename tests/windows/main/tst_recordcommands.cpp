#include "RecordCommands.h"

#include "DbMNG.h"
#include "ExchangeTask.h"
#include "GV000000.h"
#include "GV010000.h"
#include "RecordingDialogs.h"
#include "TempDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QString kAllRows = QStringLiteral("select * from GAVELO order by AUCTIONID");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The first line of an export of every column.
QByteArray fullHeader() {
    QByteArray line;
    for (const QString& name : DbMNG::columnNames())
        line += (line.isEmpty() ? "\"" : ",\"") + name.toUtf8() + '"';
    return line + "\r\n";
}

// Runs the export on a task of its own and waits until it has ended and told its end.
void exportAndWait(const std::optional<QString>& dbFilePath, const DbMNG* store) {
    ExchangeTask task(nullptr);
    RecordCommands::exportCsv(nullptr, task, dbFilePath, store);
    QVERIFY(QTest::qWaitFor([&] { return !task.isBusy(); }, 30000));
}

// A register of three records and the store of a search over all of them.
struct SearchedRegister {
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

// Runs the action and reports the modal window it opened, closing it at once; nullptr if none.
QString modalOpenedBy(const std::function<void()>& action) {
    QString opened;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    });
    probe.start();
    action();
    QCoreApplication::processEvents();
    return opened;
}
} // namespace

class TestRecordCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void editOpensTheRecordWindow();
    void doubleClickAndEditOpenTheSameRecord();
    void withoutRowNothingHappens_data();
    void withoutRowNothingHappens();
    void deleteAsksAndTells_data();
    void deleteAsksAndTells();
    void failedDeleteIsReported();
    void deleteOfAnIdNoRowHolds();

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
            record->reject();
        } else if (auto* decide = modal->findChild<QPushButton*>(QStringLiteral("decideButton"))) {
            decide->click();
        }
    });
    probe.start();

    QSignalSpy finished(&window, &GV000000::searchFinished);
    window.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
    QVERIFY(finished.wait(10000));
    QTableView* list = window.resultList();
    QCOMPARE(list->model()->rowCount(), 3);

    const QModelIndex second = list->model()->index(1, 0);
    const QString listed = second.data().toString();
    // As a user does it: the first click selects the row, the second makes the double click.
    const QPoint onRow = list->visualRect(second).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
    window.findChild<QAction*>(QStringLiteral("editAction"))->trigger();

    const QString expected = listed + QLatin1Char('@') + db.path();
    QCOMPARE(opened, (QStringList{expected, expected}));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordCommands::withoutRowNothingHappens_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("no selection") << -1;
    QTest::newRow("past the rows") << 3;
}

void TestRecordCommands::withoutRowNothingHappens() {
    QFETCH(int, row);
    SearchedRegister reg;
    RecordingDialogs dialogs;
    QCOMPARE(modalOpenedBy([&] { RecordCommands::edit(nullptr, reg.db.path(), reg.store, row); }), QString());
    RecordCommands::remove(nullptr, reg.store, row);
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

    const MessageRequest& ask = dialogs.messages.value(0);
    QCOMPARE(ask, (MessageRequest{QStringLiteral("削除しますか？\nオークションID： B2"),
                                  QStringLiteral("確認"), Msg::Buttons::OkCancel, Msg::Icon::Question}));
    QCOMPARE(reg.db.row(QStringLiteral("B2")).has_value(), !deleted);
    QCOMPARE(reg.db.rowCount(), deleted ? 2 : 3);
    // The listed rows stay as the search left them until the next search.
    QCOMPARE(reg.store.getList().size(), size_t(3));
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
    reg.db.exec(QStringLiteral("drop table GAVELO"));
    RecordingDialogs dialogs;
    RecordCommands::remove(nullptr, reg.store, 0);
    QCOMPARE(dialogs.messages.size(), 2);
    const MessageRequest& told = dialogs.messages.at(1);
    QCOMPARE(told, (MessageRequest{QStringLiteral("削除に失敗しました。\nオークションID： A1"),
                                   QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error}));
}

void TestRecordCommands::deleteOfAnIdNoRowHolds() {
    // Deleted since the search (here behind the list's back, as by an earlier delete): the
    // row is still listed, and deleting it again succeeds without touching the others.
    SearchedRegister reg;
    reg.db.exec(QStringLiteral("delete from GAVELO where AUCTIONID = 'C3'"));
    RecordingDialogs dialogs;
    RecordCommands::remove(nullptr, reg.store, 2);
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("削除しました！\nオークションID： C3"));
    QCOMPARE(reg.db.rowCount(), 2);
}

void TestRecordCommands::exportProposesTheFileName_data() {
    QTest::addColumn<QString>("dbFilePath");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("Windows path") << QStringLiteral("C:\\data\\shop.gvb") << QStringLiteral("shop.gvb.csv");
    QTest::newRow("slashes") << QStringLiteral("/home/user/data/shop.gvb") << QStringLiteral("shop.gvb.csv");
    QTest::newRow("no separator") << QStringLiteral("shop.gvb") << QStringLiteral(".csv");
    QTest::newRow("empty") << QString() << QStringLiteral(".csv");
}

void TestRecordCommands::exportProposesTheFileName() {
    QFETCH(QString, dbFilePath);
    QFETCH(QString, proposed);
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
    QTest::newRow("hits") << QStringLiteral("select * from GAVELO where AUCTIONID = ?") << QStringList{"B2"}
                          << fullHeader() + "\"B2\",\"\x83\x4A\x83\x81\x83\x89\"" +
                                 QByteArray(",\"\"").repeated(20) + "\r\n";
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
    QCOMPARE(csv.count("\r\n"), qsizetype(read) + 1);
    QVERIFY(csv.contains("\"" + store.getList().back().utf8Item(0) + "\""));
}

void TestRecordCommands::exportFailureIsReported() {
    SearchedRegister reg;
    const QString path = QDir(reg.db.folder()).filePath(QStringLiteral("missing/out.csv"));
    RecordingDialogs dialogs;
    dialogs.answerFileDialogs({path});
    exportAndWait(reg.db.path(), &reg.store);
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest& told = dialogs.lastMessage();
    QVERIFY2(told.text.startsWith(QStringLiteral("CSVファイルを出力できませんでした。\n") + path + '\n'),
             qPrintable(told.text));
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
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    QVERIFY(store.isQueryRunning());

    RecordingDialogs dialogs;
    exportAndWait(db.path(), &store);
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
    RecordCommands::remove(nullptr, store, 0);
    QCOMPARE(dialogs.messages.size(), 1);

    store.ImportCancel2();
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
}

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
