/*
 * Checks when saving a register asks about the demo's temporary folder, and that the file is
 * written only if the answer allows it. An environment variable names the demo folder; init() sets
 * it before each data row and cleanup() clears it. Each row picks a command, a place and an
 * answer, saveRegisterAt() drives the command to the target path, and the test then looks at the
 * recorded messages and at the disk. The answers to dialogs are queued before the command that
 * asks for them.
 */
#include "exchange/RegisterBackup.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "support/TestWorkerContext.h"
#include "windows/common/DemoFolder.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

void trigger(GV000000& w, const char* name) {
    child<QAction>(w, name)->trigger();
}

bool waitIdle(const GV000000& w) {
    // A restore works in the background, so its result can be judged only once the task is no
    // longer busy.
    return QTest::qWaitFor([&] { return !w.exchangeTask()->isBusy(); }, 60000);
}

// A register is saved at `target` by one of the commands that write one where the user says:
// 新規作成, the first save of a typed record, or a restore into a folder.
void saveRegisterAt(RecordingDialogs& dialogs, GV000000& w, const QString& command, const QString& target,
                    const QString& archive) {
    if (command == "新規作成") {
        dialogs.answerFileDialogs({target});
        trigger(w, "newAction");
    } else if (command == "復元") {
        // The two answers are taken in order: first the archive to read, then the folder to
        // restore into. The restore gets no file name, only the target's folder.
        dialogs.answerFileDialogs({archive, QFileInfo(target).path()});
        trigger(w, "restoreAction");
        QVERIFY(waitIdle(w));
    } else {
        dialogs.answerFileDialogs({target});
        bool saved = false;
        QTimer probe;
        // With no interval the timer fires on each pass of the event loop, including the record
        // window's own loop while the menu command is still running.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* record = qobject_cast<GV010000*>(QApplication::activeModalWidget());
            // While another dialog is on top, or the save is still running, the probe does nothing
            // and tries again on the next pass.
            if (!record || record->isBusy())
                return;
            if (!saved) {
                // Set before the save is triggered: the save can run an event loop in which the
                // probe fires again, and it must not fill in and save a second time.
                saved = true;
                child<QLineEdit>(*record, "auctionIdEdit")->setText(QStringLiteral("m1"));
                child<QAction>(*record, "saveAction")->trigger();
                return;
            }
            dialogs.answerMessages({Msg::Answer::No}); // 破棄 if the save was declined
            record->reject();
        });
        // Started first, because the command does not return until the modal record window has
        // closed.
        probe.start();
        trigger(w, "manualEntryAction");
    }
}

} // namespace

// A register saved into the demo's temporary folder is asked about first; elsewhere, and outside
// a demo, nothing is asked.
class TestDemoFolder : public QObject {
    Q_OBJECT

    QTemporaryDir demo_;
    // Holds the archive to restore as well as the targets outside the demo, so it must outlive all
    // the rows.
    QTemporaryDir elsewhere_;
    QString archive_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // A backup of a register named "r.gvb" to restore.
        TempDatabase source;
        source.createTable();
        source.insertColumns({{0, QStringLiteral("b1")}});
        // The restored register is looked for as r.gvb, so the backup is made from a copy with
        // that name.
        const QString named = QDir(source.folder()).filePath(QStringLiteral("r.gvb"));
        QVERIFY(QFile::copy(source.path(), named));
        archive_ = elsewhere_.filePath(QStringLiteral("r.zip"));
        TestWorkerContext context;
        RegisterBackup::Report report;
        QVERIFY(RegisterBackup::write(named, archive_, &context, &report).isDone());
    }
    // The row without a demo unsets the variable itself; setting it here again gives the next row
    // the demo back.
    void init() { qputenv(DemoFolder::kEnvironmentName, demo_.path().toLocal8Bit()); }
    void cleanup() { qunsetenv(DemoFolder::kEnvironmentName); }

    void registerInTheDemoFolderIsAskedAbout_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("place"); // demo, demo via link, elsewhere, no demo
        QTest::addColumn<int>("answer");    // -1: Enter, as the question's default
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        // Three commands with three rows each, plus the two below, make 11 rows. With Enter the
        // default answer No applies, so the question is asked and nothing is written.
        for (const char* command : {"新規作成", "手入力で登録", "復元"}) {
            const QString c = QString::fromUtf8(command);
            QTest::addRow("%s, demo folder, Enter", command) << c << "demo" << -1 << true << false;
            QTest::addRow("%s, demo folder, yes", command)
                << c << "demo" << int(Msg::Answer::Yes) << true << true;
            QTest::addRow("%s, elsewhere", command) << c << "elsewhere" << -1 << false << true;
        }
        QTest::newRow("新規作成, demo folder through a link") << "新規作成"
                                                              << "demo via link" << -1 << true << false;
        QTest::newRow("新規作成, no demo") << "新規作成"
                                           << "no demo" << -1 << false << true;
    }
    void registerInTheDemoFolderIsAskedAbout() {
        QFETCH(QString, command);
        QFETCH(QString, place);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        QTemporaryDir linked;
        // Every place but "elsewhere" starts from the demo folder. The "no demo" row therefore
        // saves to the same path as the demo rows, and only the variable differs.
        QString folder = place == "elsewhere" ? elsewhere_.path() : demo_.path();
        if (place == "demo via link") {
#ifdef Q_OS_WIN
            QSKIP("a link made here is a shortcut file, which no dialog follows into a folder");
#endif
            // The path through the link does not begin with the demo folder's path, so comparing
            // the texts alone would miss it.
            folder = linked.filePath(QStringLiteral("demo"));
            if (!QFile::link(demo_.path(), folder))
                QSKIP("no links to folders here");
        }
        // Done before the window is created, so it never sees the variable.
        if (place == "no demo")
            qunsetenv(DemoFolder::kEnvironmentName);
        const QString target = QDir(folder).filePath(QStringLiteral("r.gvb"));
        // The folders are shared by the rows; a file left by an earlier one would look as if this
        // one had written it.
        QFile::remove(target);

        RecordingDialogs dialogs;
        // With -1 nothing is queued, so the question falls to its default.
        if (answer >= 0)
            dialogs.answerMessages({Msg::Answer(answer)});
        GV000000 w;
        saveRegisterAt(dialogs, w, command, target, archive_);

        QList<MessageRequest> questions;
        // The commands may show other messages too, so only those with this caption are counted.
        for (const MessageRequest& m : std::as_const(dialogs.messages))
            if (m.caption == QStringLiteral("デモ用フォルダー"))
                questions << m;
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            // A restore is asked about by its folder, the other two commands by the full path of
            // the file.
            QVERIFY(questions.first().text.startsWith(
                "「" + QDir::toNativeSeparators(command == "復元" ? folder : target) +
                "」はデモ用の一時フォルダーの中です。"));
            QCOMPARE(questions.first().buttons, Msg::Buttons::YesNo);
            QCOMPARE(questions.first().defaultAnswer, std::optional(Msg::Answer::No));
        }
        QTRY_COMPARE(QFileInfo::exists(target), written);
        QFile::remove(target);
        // Clears away a folder named like the register without its extension, so the next row
        // finds the place empty.
        QDir(QDir(folder).filePath(QStringLiteral("r"))).removeRecursively();
    }
};

QTEST_MAIN(TestDemoFolder)
#include "tst_demofolder.moc"
