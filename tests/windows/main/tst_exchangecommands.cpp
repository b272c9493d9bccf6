/*
 * Runs the main window's CSV export, CSV import, backup and restore commands through their actions
 * and checks what was asked, what was told and what the files and the database hold afterwards.
 * The answers to file dialogs and to messages go into RecordingDialogs as two separate lists, and
 * they have to be there before the action is triggered. Triggering only starts the work, so a test
 * calls waitIdle before it reads the outcome; HeldWork keeps the work from ending where a test
 * must look at it while it runs. RecordingDialogs is created before the window, because opening a
 * register can itself show a message.
 */
#include "MainWindowDriver.h"
#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "exchange/RestoreStaging.h"
#include "store/DbMNG.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"
#include "support/UsersClock.h"
#include "windows/common/WorkProgressDialog.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
// Imports a CSV file of these bytes through the window's command, giving the first question
// that answer, and waits for the end.
void importFile(GV000000& w, RecordingDialogs& dialogs, const QByteArray& bytes, Msg::Answer answer) {
    const QString csv = QFileInfo(*w.getDbFilePath()).dir().filePath("in.csv");
    writeFile(csv, bytes);
    // Both answers are queued before the trigger, as the file dialog and the first question come
    // up while the command is carried out.
    dialogs.answerFileDialogs({csv});
    dialogs.answerMessages({answer});
    action(w, "csvImportAction")->trigger();
    // A failed QVERIFY here leaves only this helper; the calling test is marked as failed but goes
    // on with its own checks.
    QVERIFY(waitIdle(w));
}

// A window whose backup of a register has just started, held at its start.
struct BackupUnderWay : RegisterWindow {
    // As a member it is created after the base class has made the register and the window, and
    // before the constructor body triggers the backup, so the hold is in place when the work
    // starts.
    HeldWork held;
    BackupUnderWay() : RegisterWindow(20000) {
        dialogs.answerFileDialogs({db.folder() + "/a.zip"});
        action(w, "backupAction")->trigger();
        if (!w.exchangeTask()->isBusy())
            qFatal("the backup did not start");
    }
};

const QByteArray kImportHeader = "\"AUCTIONID\",\"TITLE\"\r\n";
} // namespace

// Tests that need a register make one of their own, so they can run singly and in any order. A
// slot ending in _data supplies the rows for the slot of the same name, which runs once for each
// of them.
class TestExchangeCommands : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths to locations of its own, so a run does not touch the settings
    // of the user who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fileMenuHoldsTheCommands() {
        GV000000 w;
        // The file menu is found by its position, so it has to stay the first one in the menu bar.
        QMenu* file = w.menuBar()->actions().first()->menu();
        QStringList texts;
        // Separators are written as "-" so that the comparison covers the grouping of the commands
        // as well as their order and texts.
        for (QAction* a : file->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"新規作成(&N)…", "開く(&O)…", "最近使ったファイル(&R)", "-",
                                     "CSV出力(&E)…", "進捗を含めてCSV出力(&G)…", "CSV取り込み(&I)…", "-",
                                     "レポート出力(PDF)(&D)…", "印刷(&P)…", "-", "バックアップ作成(&B)…",
                                     "バックアップから復元(&S)…", "-", "終了(&X)"}));
    }

    // The window goes on while the export writes; the dialog counts the rows of all, and a
    // cancel leaves the earlier file as it was and tells nothing.
    void exportRunsInTheBackground() {
        RegisterWindow r(30000);
        // The three names are bound to the members of RegisterWindow by position, so changing the
        // order of its members would bind them wrongly.
        auto& [db, dialogs, w] = r;
        searchAll(w);
        const QString csv = db.folder() + "/out.csv";
        // The earlier content makes it visible if a cancelled export has emptied or replaced the
        // file.
        writeFile(csv, "earlier");

        // Created before the trigger, so the export cannot finish before the checks on its dialog
        // and the click on cancel. It is a pointer so that the hold can be ended halfway through
        // the test.
        auto held = std::make_unique<HeldWork>();
        dialogs.answerFileDialogs({csv});
        action(w, "csvAction")->trigger();
        ExchangeTask& task = *w.exchangeTask();
        QVERIFY(task.isBusy());
        WorkProgressDialog* progress = task.dialog();
        QVERIFY(progress && progress->isVisible());
        // A modal dialog would block the main window, which has to stay usable during the export.
        QVERIFY(!progress->isModal());
        QCOMPARE(progress->windowTitle(), QStringLiteral("CSV出力"));
        // The maximum is the full number of rows while the work is still held, so the total is
        // known before any row is written.
        QCOMPARE(progress->bar()->maximum(), 30000);
        progress->cancelButton()->click();
        QVERIFY(waitIdle(w));
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(readAll(csv), QByteArray("earlier"));
        // Only the earlier file and the register may be there: a cancelled export leaves no partly
        // written file beside them.
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files), (QStringList{"out.csv", "register.gvb"}));
        // The cancel had to end the work with the hold still in place. The hold is released only
        // now, because the second export must run to its end.
        held.reset();

        dialogs.answerFileDialogs({csv});
        // The second export starts from another action, csvButton, and replaces the file that the
        // cancelled one left alone.
        action(w, "csvButton")->trigger();
        QList<int> shown;
        // The bar is a new one for this export, so it is connected after the trigger. The values
        // are collected to show that the bar moved at all and that it ended at the full count.
        connect(task.dialog()->bar(), &QProgressBar::valueChanged, this, [&](int v) { shown << v; });
        QVERIFY(waitIdle(w));
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("CSV作成完了！"));
        QVERIFY(!shown.isEmpty() && shown.last() == 30000);
        // 30000 rows and the header make 30001 line ends, so the last row must end in CR LF too.
        QCOMPARE(readAll(csv).count("\r\n"), 30001);
    }

    // A search started while the export writes replaces the listed rows at once; the export
    // still writes the rows, and their order, that the list showed when it began.
    void searchDuringExportLeavesItsRows() {
        RegisterWindow r(30000);
        auto& [db, dialogs, w] = r;
        searchAll(w);
        const QAbstractItemModel* list = w.resultList()->model();
        // The IDs are taken in the order the list shows them and put in quotes, to match the first
        // field of a CSV line as it stands in the file.
        QByteArrayList shownIds;
        for (int r = 0; r < list->rowCount(); ++r)
            shownIds << '"' + list->index(r, 0).data().toString().toLatin1() + '"';
        QCOMPARE(shownIds.size(), 30000);
        QVERIFY(shownIds.first() != "\"id0\""); // the list is not in the file's order

        // The rows are deleted behind the window's back, so the list still shows 30000. Of the row
        // IDs 1 to 30000 the even ones go, which leaves 15000 for the refresh to find.
        db.exec(QStringLiteral("delete from GAVELO where rowid % 2 = 0"));
        const QString csv = db.folder() + "/out.csv";
        dialogs.answerFileDialogs({csv});
        // Created after the first search and before the refresh, so a count above zero can only
        // come from the second search.
        QSignalSpy searched(&w, &GV000000::searchFinished);
        action(w, "csvAction")->trigger();
        // Shows that the export is still running when the refresh starts; had it ended already,
        // the test would prove nothing.
        QVERIFY(w.exchangeTask()->isBusy());
        action(w, "refreshAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0; }, 60000));
        QVERIFY(waitIdle(w));

        // The list has changed to the remaining half, while the file compared below must still
        // have all 30000 IDs in their earlier order.
        QCOMPARE(list->rowCount(), 15000);
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("CSV作成完了！"));
        // The header is dropped with mid(1), and the empty piece after the last line feed is
        // skipped. Cutting at the first comma keeps the quotes, so a line starting "id0", gives
        // "id0" with its quotes, just as in shownIds.
        QByteArrayList writtenIds;
        for (const QByteArray& line : readAll(csv).split('\n').mid(1))
            if (!line.isEmpty())
                writtenIds << line.left(line.indexOf(','));
        QCOMPARE(writtenIds, shownIds);
    }

    void importAsksAboutDuplicates_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<QString>("titleOfD1");
        // An empty report marks the case where the import is cancelled and no end message may
        // come.
        QTest::addColumn<QString>("report");
        // The buttons carry their own texts, so Yes stands for skipping and No for replacing.
        QTest::newRow("スキップ") << Msg::Answer::Yes << QStringLiteral("元")
                                  << QStringLiteral(
                                         "追加: 1件\n置き換え: 0件\nスキップ: 1件\n取り込めなかった行: 0件");
        QTest::newRow("置き換え") << Msg::Answer::No << QStringLiteral("新")
                                  << QStringLiteral(
                                         "追加: 1件\n置き換え: 1件\nスキップ: 0件\n取り込めなかった行: 0件");
        QTest::newRow("キャンセル") << Msg::Answer::Cancel << QStringLiteral("元") << QString();
    }
    void importAsksAboutDuplicates() {
        QFETCH(Msg::Answer, answer);
        QFETCH(QString, titleOfD1);
        QFETCH(QString, report);
        TempDatabase db;
        db.createTable();
        db.insertRow({"d1", "元"});
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        // d1 is already stored and n1 is new. Skipping adds one row and skips one, replacing adds
        // one and replaces one, so both end with two rows and differ only in the title of d1.
        importFile(w, dialogs, kImportHeader + "\"d1\",\"新\"\r\n\"n1\",\"新規\"\r\n", answer);

        QCOMPARE(dialogs.fileDialogs.at(0).kind, FileDialogRequest::Kind::Open);
        QCOMPARE(dialogs.fileDialogs.at(0).title, QStringLiteral("取り込むCSVファイルを選択してください"));
        QCOMPARE(dialogs.fileDialogs.at(0).startFolder, db.folder());
        QCOMPARE(dialogs.messages.at(0),
                 (MessageRequest{
                     QStringLiteral(
                         "オークションIDが登録済みの行（ファイルの中で重なる行を含む）が1件あります。\n\n"
                         "スキップ: 登録済みのデータを残します\n"
                         "置き換え: ファイルの内容で置き換えます"),
                     QStringLiteral("確認"),
                     Msg::Buttons::YesNoCancel,
                     Msg::Icon::Question,
                     {"スキップ(&S)", "置き換え(&R)", "キャンセル"}}));
        QCOMPARE(db.row("d1")->at(1), std::optional(titleOfD1));
        // Cancelling drops the whole import, not just the duplicate: n1 is not added either, and
        // the question stays the only message.
        if (report.isEmpty()) {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(db.rowCount(), 1);
            return;
        }
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("CSV取り込み"));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Information);
        // Only the start is compared, since further lines can follow the counts, such as the
        // columns that were not read.
        QVERIFY2(dialogs.lastMessage().text.startsWith(QStringLiteral("CSV取り込み完了！\n\n") + report),
                 qPrintable(dialogs.lastMessage().text));
        QCOMPARE(db.rowCount(), 2);
    }

    // Malformed lines are listed with their line numbers; stopping there writes nothing.
    void importListsRefusedLines_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<int>("rows");
        // Stopping leaves the table empty, without even the good rows; going on stores the two
        // good rows, k1 and k3.
        QTest::newRow("stop") << Msg::Answer::No << 0;
        QTest::newRow("go on") << Msg::Answer::Yes << 2;
    }
    void importListsRefusedLines() {
        QFETCH(Msg::Answer, answer);
        QFETCH(int, rows);
        TempDatabase db;
        db.createTable();
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        importFile(w, dialogs, "AUCTIONID,TITLE,MEMO\r\nk1,a,x\r\n,b,y\r\nk2,c\"d,z\r\nk3,e,f\r\n", answer);
        QCOMPARE(dialogs.messages.at(0),
                 (MessageRequest{QStringLiteral("取り込めない行が2行あります。\n\n"
                                                "3行目: オークションIDが空です\n"
                                                "4行目: 引用符で囲まれていない項目に引用符があります\n\n"
                                                "ほかの行を取り込みますか？"),
                                 QStringLiteral("確認"), Msg::Buttons::YesNo, Msg::Icon::Warning}));
        QCOMPARE(db.rowCount(), rows);
        // After a stop there is no end report, so the question is the only message.
        if (rows == 0) {
            QCOMPARE(dialogs.messages.size(), 1);
            return;
        }
        const QString report = dialogs.lastMessage().text;
        QVERIFY2(report.contains(
                     QStringLiteral("追加: 2件\n置き換え: 0件\nスキップ: 0件\n取り込めなかった行: 2件")),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("\n\n読まなかった列: MEMO")), qPrintable(report));
    }

    // Times and amounts a spreadsheet rewrote are shown, the first twenty of them, with the
    // question whether to take them in as they are.
    void importAsksAboutRewrittenValues_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("キャンセル") << Msg::Answer::No << 0;
        // Going on stores all 23 rows: k0, which is in the program's form, and the 22 rewritten
        // ones.
        QTest::newRow("このまま取り込む") << Msg::Answer::Yes << 23;
    }
    void importAsksAboutRewrittenValues() {
        QFETCH(Msg::Answer, answer);
        QFETCH(int, rows);
        TempDatabase db;
        db.createTable();
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QByteArray bytes = "AUCTIONID,ENDTIME,PRICE\r\nk0,2023/05/14 12:00,1000\r\n";
        for (int i = 1; i <= 22; ++i)
            bytes += "k" + QByteArray::number(i) + ",05/14/2023 12:00 AM,\"1,000\"\r\n";
        importFile(w, dialogs, bytes, answer);
        // The reference points into the recorded list. It is taken after the import has ended, so
        // no further message can move the entry.
        const MessageRequest& question = dialogs.messages.at(0);
        QCOMPARE(question.buttons, Msg::Buttons::YesNo);
        // There are two choices here and no offer to align the times, unlike in
        // importOffersToAlignTimes.
        QCOMPARE(question.buttonTexts, (QStringList{"このまま取り込む", "キャンセル"}));
        QVERIFY2(question.text.startsWith(QStringLiteral("日時か金額がこのプログラムの書き方")),
                 qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral("違う行が22行あります。")), qPrintable(question.text));
        // One line for each row with all its values; the twenty-first row on are counted.
        QVERIFY2(question.text.contains(
                     QStringLiteral("\n\n3行目: PRICE「1,000」、ENDTIME「05/14/2023 12:00 AM」\n")),
                 qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral(
                     "\n22行目: PRICE「1,000」、ENDTIME「05/14/2023 12:00 AM」\nほか 2 件\n\n")),
                 qPrintable(question.text));
        QCOMPARE(db.rowCount(), rows);
    }

    // Times in another form that still name a time: stored in the program's form, as they are,
    // or not at all; a text that names no time stays as it is either way.
    void importOffersToAlignTimes_data() {
        QTest::addColumn<Msg::Answer>("answer");
        // The expected end times of k1 to k4 in that order; an empty list means that no row is
        // stored.
        QTest::addColumn<QStringList>("stored");
        // 21:00 at +09:00 and 12:00 UTC are the same moment, so k2 and k3 must come out alike.
        // What they read in local time depends on the time zone of the machine, so the expected
        // text is computed.
        QTest::newRow("日時を揃えて取り込む")
            << Msg::Answer::Yes
            << QStringList{"2024/09/17 09:00", programFormOnUsersClock("2024-03-14T21:00:00+09:00"),
                           programFormOnUsersClock("2024-03-14T12:00:00Z"), "そのうち"};
        QTest::newRow("このまま取り込む")
            << Msg::Answer::No
            << QStringList{"2024/9/17 9:00", "2024-03-14T21:00:00+09:00", "2024-03-14T12:00:00Z", "そのうち"};
        QTest::newRow("キャンセル") << Msg::Answer::Cancel << QStringList();
    }
    void importOffersToAlignTimes() {
        QFETCH(Msg::Answer, answer);
        QFETCH(QStringList, stored);
        TempDatabase db;
        db.createTable();
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        // Only k1 has a start time, and it has seconds, to show what aligning does with them. The
        // end time of k4 names no time and must come through unchanged.
        importFile(w, dialogs,
                   "AUCTIONID,ENDTIME,STARTTIME\r\nk1,2024/9/17 9:00,2024/9/10 21:05:30\r\n"
                   "k2,2024-03-14T21:00:00+09:00,\r\nk3,2024-03-14T12:00:00Z,\r\nk4,そのうち,\r\n",
                   answer);
        const MessageRequest& question = dialogs.messages.at(0);
        QCOMPARE(question.buttons, Msg::Buttons::YesNoCancel);
        QCOMPARE(question.buttonTexts,
                 (QStringList{"日時を揃えて取り込む", "このまま取り込む", "キャンセル"}));
        // The row count is checked first, so the loop below does not look up rows that were never
        // stored. After a cancel the list is empty and the loop does not run.
        QCOMPARE(db.rowCount(), int(stored.size()));
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(db.row(QStringLiteral("k%1").arg(i + 1))->at(11), std::optional(stored[i]));
        // The seconds are cut off and not rounded: 21:05:30 becomes 21:05.
        if (answer == Msg::Answer::Yes)
            QCOMPARE(db.row(QStringLiteral("k1"))->at(10), std::optional(QStringLiteral("2024/09/10 21:05")));
    }

    // The backup proposes its name beside the file; the restore asks for the archive and the
    // folder, asks once before replacing, and opens what it restored.
    void backupAndRestore() {
        TempDatabase db(QStringLiteral("shop.gvb"));
        db.createTable();
        db.insertRow({"b1", "時計"});
        // The image folder lies beside the register and has its name without the extension: shop
        // for shop.gvb.
        QVERIFY(QDir(db.folder()).mkdir("shop"));
        writeFile(db.folder() + "/shop/b1.jpg", "picture");
        RecordingDialogs dialogs;
        GV000000 w({db.path()});

        const QString archive = db.folder() + "/copy.zip";
        dialogs.answerFileDialogs({archive});
        action(w, "backupAction")->trigger();
        // Read before waitIdle, while the backup's dialog is the current one.
        QCOMPARE(w.exchangeTask()->dialog()->windowTitle(), QStringLiteral("バックアップ作成"));
        QVERIFY(waitIdle(w));
        const FileDialogRequest& save = dialogs.fileDialogs.at(0);
        QCOMPARE(save.kind, FileDialogRequest::Kind::Save);
        // The proposal is the register's base name, an underscore and today's date, for example
        // shop_20240917.zip. The test answers with copy.zip, so the chosen name is used and not
        // the proposed one.
        QCOMPARE(save.initialPath,
                 QDir(db.folder()).filePath("shop_" + QDate::currentDate().toString("yyyyMMdd") + ".zip"));
        QCOMPARE(save.filter, QStringLiteral("ZIP ファイル (*.zip)"));
        QCOMPARE(dialogs.lastMessage(),
                 (MessageRequest{
                     QStringLiteral("バックアップを作成しました。\n") + QDir::toNativeSeparators(archive),
                     QStringLiteral("バックアップ作成"), Msg::Buttons::Ok, Msg::Icon::Information}));

        // Into the register's own folder: one question for both files; Enter answers "no", which
        // writes nothing.
        db.exec("delete from GAVELO");
        // Clears what was recorded, so the positions and counts below refer to this restore alone.
        dialogs.clear();
        // The restore shows two file dialogs, first for the archive and then for the target
        // folder, and takes the answers in that order.
        dialogs.answerFileDialogs({archive, db.folder()});
        action(w, "restoreAction")->trigger();
        QVERIFY(waitIdle(w));
        QCOMPARE(dialogs.fileDialogs.at(1).kind, FileDialogRequest::Kind::Folder);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("上書き確認"));
        QCOMPARE(dialogs.lastMessage().defaultAnswer, std::optional(Msg::Answer::No));
        // Only files that the archive would replace are listed; copy.zip lies in the same folder
        // but is not counted.
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("復元先に同じ名前のファイルが2個あります。\n\nshop.gvb\n") +
                     QDir::toNativeSeparators("shop/b1.jpg") + QStringLiteral("\n\nすべて上書きしますか？"));
        // The table was emptied after the backup, so a restore that went ahead would have brought
        // one row back.
        QCOMPARE(db.rowCount(), 0);

        // Into an empty folder: restored and opened.
        QTemporaryDir target;
        dialogs.clear();
        dialogs.answerFileDialogs({archive, target.path()});
        action(w, "restoreAction")->trigger();
        QVERIFY(waitIdle(w));
        const QString restored = QDir(target.path()).filePath("shop.gvb");
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("復元しました。\n") + QDir::toNativeSeparators(restored));
        // The window has left the register it was opened with and now shows the restored one.
        QCOMPARE(w.getDbFilePath(), std::optional(restored));
        QCOMPARE(readAll(target.filePath("shop/b1.jpg")), QByteArray("picture"));
        // The row deleted from the source is here again, so it came out of the archive.
        QCOMPARE(storedRows(restored).size(), 1);
    }

    // The pictures of deleted rows (削除済み) go into the backup only when the user says so; with
    // none there, nothing is asked.
    void backupAsksAboutDeletedPictures_data() {
        QTest::addColumn<bool>("deletedPictures");
        // Held as an int so that -1 can mean that no question is expected.
        QTest::addColumn<int>("answer");
        QTest::newRow("none there") << false << -1;
        QTest::newRow("left out") << true << int(Msg::Answer::No);
        QTest::newRow("asked for") << true << int(Msg::Answer::Yes);
    }
    void backupAsksAboutDeletedPictures() {
        QFETCH(bool, deletedPictures);
        QFETCH(int, answer);
        TempDatabase db(QStringLiteral("shop.gvb"));
        db.createTable();
        writeFile(db.folder() + "/shop/b1.jpg", "picture");
        if (deletedPictures) {
            writeFile(db.folder() + "/shop/削除済み/gone_1.jpg", "a deleted row's");
            writeFile(db.folder() + "/shop/削除済み/gone_2.jpg", "a deleted row's");
        }
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        const QString archive = db.folder() + "/copy.zip";
        dialogs.answerFileDialogs({archive});
        // The second answer is for the end report, which follows the question. Without deleted
        // pictures nothing is queued and the report is the only message.
        if (answer >= 0)
            dialogs.answerMessages({Msg::Answer(answer), Msg::Answer::Ok});
        action(w, "backupAction")->trigger();
        QVERIFY(waitIdle(w));
        QCOMPARE(dialogs.messages.size(), answer >= 0 ? 2 : 1);
        if (answer >= 0) {
            const MessageRequest& question = dialogs.messages.first();
            QCOMPARE(question.buttons, Msg::Buttons::YesNo);
            QVERIFY(question.text.startsWith(
                QStringLiteral("削除したレコードの画像（画像フォルダの「削除済み」フォルダの2個）も")));
        }
        QVERIFY(dialogs.lastMessage().text.startsWith(QStringLiteral("バックアップを作成しました。")));
        // A ZIP archive keeps the names of its entries uncompressed, so they can be searched for
        // in the raw bytes without unpacking it.
        const QByteArray written = readAll(archive);
        QVERIFY(written.contains("shop/b1.jpg"));
        QCOMPARE(written.contains(QStringLiteral("shop/削除済み/gone_1.jpg").toUtf8()),
                 answer == int(Msg::Answer::Yes));
    }

    // The end report names what the backup left out of the image folder.
    void backupNamesTheLinksItLeftOut() {
#ifndef Q_OS_UNIX
        // On Windows QFile::link makes a shortcut file and not a symbolic link, so the case cannot
        // be set up there.
        QSKIP("needs symbolic links");
#endif
        TempDatabase db(QStringLiteral("shop.gvb"));
        db.createTable();
        writeFile(db.folder() + "/shop/b1.jpg", "picture");
        // The link points to a real picture of the same folder and is left out all the same; the
        // picture itself goes in under its own name, b1.jpg.
        QVERIFY(QFile::link(db.folder() + "/shop/b1.jpg", db.folder() + "/shop/b2.jpg"));
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        const QString archive = db.folder() + "/copy.zip";
        dialogs.answerFileDialogs({archive});
        action(w, "backupAction")->trigger();
        QVERIFY(waitIdle(w));
        QCOMPARE(
            dialogs.lastMessage().text,
            QStringLiteral("バックアップを作成しました。\n") + archive +
                QStringLiteral("\n\n画像フォルダーの次のものはリンクなど（ファイルでもフォルダーでもない）"
                               "のため入れていません（1個）。\nshop/b2.jpg"));
    }

    // A restore that a crash cut short is undone when a register of that folder is opened next,
    // and the user is told.
    void openingUndoesAnInterruptedRestore() {
        TempDatabase db(QStringLiteral("shop.gvb"));
        db.createTable();
        db.insertRow({"b1", "時計"});
        writeFile(db.folder() + "/shop/b1.jpg", "picture");
        const QString archive = db.folder() + "/copy.zip";
        // The backup is written without a window, so the window made further down is the first to
        // open this register.
        QVERIFY(RegisterBackup::write(db.path(), archive, nullptr).isDone());
        // This row and the picture below come after the backup, so the current state differs from
        // the archive and a wrong undo would lose them.
        db.insertRow({"b2", "後から保存した記録"});
        writeFile(db.folder() + "/shop/b2.jpg", "later picture");
        const QByteArray before = readAll(db.path());

        // The restore stops for good after it has placed the database: as far as the files
        // go, a crash there.
        struct Crash {};
        // The step is reported once the database is in place, so the exception leaves a half-done
        // restore behind. Crash is a type of its own, so a different exception does not pass for
        // the planned stop.
        RestoreStaging::setStepHookForTesting([](const QString& step) {
            if (step == QStringLiteral("placed shop.gvb"))
                throw Crash();
        });
        RestorePlan plan;
        QVERIFY(RegisterRestore::inspect(archive, db.folder(), plan).isDone());
        QVERIFY_THROWS_EXCEPTION(Crash, RegisterRestore::extract(plan, true, nullptr));
        // The hook is set through a static function and outlasts the restore, so it is removed
        // before the window undoes the work and before other tests restore anything.
        RestoreStaging::setStepHookForTesting({});
        // Makes sure the database really was replaced; otherwise the comparison after the undo
        // would hold even if nothing had been undone.
        QVERIFY(readAll(db.path()) != before);

        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        // The message is there as soon as the constructor returns: the undo is part of opening the
        // register, with no wait in between.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage(),
                 (MessageRequest{
                     QStringLiteral("前回の復元が途中で止まっていたため、このフォルダーを復元前の状態に"
                                    "戻しました。\n") +
                         QDir::toNativeSeparators(db.folder()) +
                         QStringLiteral("\n必要ならもう一度バックアップから復元してください。"),
                     QStringLiteral("バックアップから復元"), Msg::Buttons::Ok, Msg::Icon::Information}));
        QCOMPARE(readAll(db.path()), before);
        QCOMPARE(readAll(db.folder() + "/shop/b2.jpg"), QByteArray("later picture"));
        // The name starts with a dot, which makes the folder hidden on Unix, so it would not be
        // listed without QDir::Hidden.
        QCOMPARE(QDir(db.folder()).entryList({".gavelo-restore-*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QCOMPARE(w.getDbFilePath(), std::optional(db.path()));
    }

    // A restore cut short whose list of moves cannot be read is not guessed at: the register
    // opens, the user is warned and told where the files kept aside are, and they stay there.
    void openingWarnsOfARestoreThatCannotBeUndone() {
        TempDatabase db(QStringLiteral("shop.gvb"));
        db.createTable();
        // The name fits the pattern .gavelo-restore-* by which such folders are known. In the list
        // written below, the line feed inside the last name splits one entry in two, so "2024.jpg"
        // stands on a line without the fields that the other entries have.
        const QString staging = db.folder() + "/.gavelo-restore-abc123";
        // As an earlier version wrote it for a picture whose name held a line feed.
        writeFile(staging + "/intent",
                  "gavelo-restore 1\nfile\t1\t1\tshop/a.jpg\nfile\t1\t1\tshop/scan\n2024.jpg\n");
        writeFile(staging + "/old/shop/a.jpg", "the user's picture");

        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QCOMPARE(dialogs.messages.size(), 1);
        // The expected text comes from the program's own function, so this alone would accept any
        // wording; the two checks below pin down its beginning and its end.
        QCOMPARE(dialogs.lastMessage(), (MessageRequest{RegisterRestore::stuckRestoreMessage({staging}),
                                                        QStringLiteral("バックアップから復元"),
                                                        Msg::Buttons::Ok, Msg::Icon::Warning}));
        QVERIFY(dialogs.lastMessage().text.startsWith(
            QStringLiteral("前回の復元が途中で止まっていますが、その記録を読めないか")));
        QVERIFY(dialogs.lastMessage().text.endsWith(QDir::toNativeSeparators(staging)));
        // The picture kept aside may be the user's only copy, so it must be neither moved nor
        // deleted.
        QCOMPARE(readAll(staging + "/old/shop/a.jpg"), QByteArray("the user's picture"));
        QCOMPARE(w.getDbFilePath(), std::optional(db.path()));
    }

    // One piece of work at a time; the window says so instead of starting a second.
    void secondCommandWaits() {
        BackupUnderWay running;
        GV000000& w = running.w;
        RecordingDialogs& dialogs = running.dialogs;
        action(w, "csvImportAction")->trigger();
        // The one file dialog is the backup's own: the import is turned away before it asks for a
        // file.
        QCOMPARE(dialogs.fileDialogs.size(), 1);
        QCOMPARE(
            dialogs.lastMessage(),
            (MessageRequest{QStringLiteral("ほかの処理を実行中です。終わってからもう一度実行してください。"),
                            QStringLiteral("処理中"), Msg::Buttons::Ok, Msg::Icon::Warning}));
        // The backup is let go before the wait, as it cannot finish while it is held.
        running.held.letGo();
        QVERIFY(waitIdle(w));
    }

    // Ending the program stops the work first and waits for it: no archive is left behind.
    void closingStopsTheWork() {
        BackupUnderWay running;
        // The hold is never released in this test, so closing has to stop the work by itself and
        // cannot just wait for the backup to finish.
        QVERIFY(running.w.close());
        QVERIFY(!running.w.exchangeTask()->isBusy());
        QCOMPARE(running.dialogs.messages.size(), 1); // the close question, and no word of the stop
        // Neither a.zip nor a partly written file may remain beside the register.
        QCOMPARE(QDir(running.db.folder()).entryList(QDir::Files), QStringList{"register.gvb"});
    }
};

QTEST_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
