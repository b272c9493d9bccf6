#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/main/InstanceHandover.h"
#include "windows/record/GV010000.h"

#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <future>
#include <memory>

namespace {

// A channel of the test's own, so that no test meets a running program or another test.
QString freshChannel() {
    return QStringLiteral("gavelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A later start of the program: on a thread of its own, as another process would be, since the
// handover waits for the running program's answer.
std::future<bool> startLater(const QString& channel, const QString& path) {
    return std::async(std::launch::async,
                      [channel, path] { return InstanceHandover(channel).handToRunning(path); });
}

} // namespace

class TestInstanceHandover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The path arrives exactly as the later start gave it, whatever it holds.
    void laterStartHandsItsFileOver_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("none") << QString();
        QTest::newRow("Japanese, with a blank") << QStringLiteral("/data/落札 2015.gvb");
        QTest::newRow("Windows path") << QStringLiteral("C:\\ツール\\Café\\a b.gvb");
    }
    void laterStartHandsItsFileOver() {
        QFETCH(QString, path);
        const QString channel = freshChannel();
        InstanceHandover first(channel);
        QVERIFY(first.listen());
        QSignalSpy handed(&first, &InstanceHandover::handedOver);

        std::future<bool> later = startLater(channel, path);
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.at(0).at(0).toString(), path);
        QVERIFY(later.get()); // told that the running program has it: the later start ends

        // The channel stays open for the next start.
        std::future<bool> next = startLater(channel, QStringLiteral("/b.gvb"));
        QTRY_COMPARE(handed.count(), 2);
        QVERIFY(next.get());
    }

    void firstStartFindsNobody() {
        const QString channel = freshChannel();
        QVERIFY(!InstanceHandover(channel).handToRunning(QStringLiteral("/a.gvb")));
        // Then it is the one that listens.
        InstanceHandover first(channel);
        QVERIFY(first.listen());
    }

    // The channel of one user differs from another's (their configuration folders differ) and
    // stays the same from start to start.
    void channelNameIsTheUsers() {
        const QString name = InstanceHandover::userChannelName();
        QCOMPARE(InstanceHandover::userChannelName(), name);
        QVERIFY(name.startsWith(QStringLiteral("jp.gavelo.Gavelo-")));
    }

    void idleWindowOpensTheFile() {
        TempDatabase db;
        db.createTable();
        RecordingDialogs dialogs;
        GV000000 w;
        w.openHandedOver(db.path());
        QCOMPARE(w.getDbFilePath(), db.path());
        QVERIFY(dialogs.messages.isEmpty());

        w.openHandedOver(QString()); // only shown: the open file stays
        QCOMPARE(w.getDbFilePath(), db.path());
    }

    // Running work is stopped only when the user agrees.
    void runningWorkIsStoppedOnlyWhenAsked_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::newRow("no") << Msg::Answer::No;
        QTest::newRow("yes") << Msg::Answer::Yes;
    }
    void runningWorkIsStoppedOnlyWhenAsked() {
        QFETCH(Msg::Answer, answer);
        TempDatabase first, second;
        first.createTable();
        second.createTable();
        RecordingDialogs dialogs;
        GV000000 w(QStringList{first.path()});
        QVERIFY(QTest::qWaitFor([&] { return !w.isSearching(); }, 60000));
        auto released = std::make_shared<std::atomic<bool>>(false);
        ExchangeTask::setStartGateForTesting([released](WorkerContext& context) {
            while (!*released && !context.cancellationPending())
                QThread::msleep(1);
        });
        bool finished = false;
        w.exchangeTask()->start(
            QStringLiteral("CSV取り込み"), 0, [](int) { return QString(); },
            [](WorkerContext&) { return WorkResult::done(); }, [&](const WorkResult&) { finished = true; });
        QVERIFY(w.exchangeTask()->isBusy());

        dialogs.answerMessages({answer});
        w.openHandedOver(second.path());

        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("実行中の作業を中止して、次のファイルを開きますか？\n") +
                     QDir::toNativeSeparators(second.path()));
        QCOMPARE(dialogs.lastMessage().buttons, Msg::Buttons::YesNo);
        if (answer == Msg::Answer::Yes) {
            QVERIFY(!w.exchangeTask()->isBusy());
            QCOMPARE(w.getDbFilePath(), second.path());
        } else {
            QVERIFY(w.exchangeTask()->isBusy());
            QCOMPARE(w.getDbFilePath(), first.path());
            *released = true;
            QTRY_VERIFY(finished);
        }
        ExchangeTask::setStartGateForTesting({});
    }

    // An open record window closes first, as its close box closes it: typed work is dropped
    // or kept as the user answers, and the file opens only once the window has gone.
    void recordWindowClosesFirst_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("nothing typed") << false << Msg::Answer::Ok << true;
        QTest::newRow("typed, dropped") << true << Msg::Answer::No << true;
        QTest::newRow("typed, kept") << true << Msg::Answer::Cancel << false;
    }
    void recordWindowClosesFirst() {
        QFETCH(bool, typed);
        QFETCH(Msg::Answer, answer);
        QFETCH(bool, opened);
        TempDatabase first, second;
        first.createTable();
        second.createTable();
        RecordingDialogs dialogs;
        GV000000 w(QStringList{first.path()});
        // The listing of the register opened first has ended: only the record window is open.
        QVERIFY(QTest::qWaitFor([&] { return !w.isSearching(); }, 60000));
        GV010000 record(GV010000::NewRecord::Manual, &w);
        bool stillOpen = false;
        QTimer::singleShot(0, &record, [&] {
            if (typed)
                child<QPlainTextEdit>(record, "otherEdit")->setPlainText(QStringLiteral("備考"));
            // The record window's question, then (kept open) the test's own close drops the work.
            dialogs.answerMessages({answer, Msg::Answer::No});
            w.openHandedOver(second.path());
            stillOpen = record.isVisible();
            if (stillOpen)
                record.reject();
        });
        record.exec();
        QCOMPARE(stillOpen, !opened);
        if (typed)
            QCOMPARE(dialogs.messages.first().text,
                     QStringLiteral("変更が保存されていません。\n閉じる前に保存しますか？"));
        else
            QVERIFY(dialogs.messages.isEmpty());
        QTRY_COMPARE(w.getDbFilePath(), opened ? second.path() : first.path());
    }

    // Another window of the program is open: nothing of it is touched, and the user is told how
    // to open the file.
    void openWindowIsLeftAlone() {
        TempDatabase first, second;
        first.createTable();
        second.createTable();
        RecordingDialogs dialogs;
        GV000000 w(QStringList{first.path()});
        // The listing of the register opened first has ended: no work runs.
        QVERIFY(QTest::qWaitFor([&] { return !w.isSearching(); }, 60000));
        QDialog other(&w);
        QTimer::singleShot(0, &other, [&] {
            w.openHandedOver(second.path());
            other.reject();
        });
        other.exec();

        QCOMPARE(w.getDbFilePath(), first.path());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("開いているウィンドウを閉じてから、もう一度ファイルを開いてください。\n") +
                     QDir::toNativeSeparators(second.path()));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Information);
    }
};

QTEST_MAIN(TestInstanceHandover)
#include "tst_instancehandover.moc"
