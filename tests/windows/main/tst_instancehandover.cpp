#include "platform/UserSocket.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/main/InstanceHandover.h"
#include "windows/record/GV010000.h"

#include <QDialog>
#include <QDir>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QThread>
#include <QUuid>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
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

#ifdef Q_OS_WIN
    // A pipe of the channel's name that someone else made first and that answers nobody (as a
    // pipe of another user, which no start of this user's may open, answers nothing): this start
    // runs alone rather than add its instances to that pipe, where later starts could reach the
    // other's.
    void pipeMadeByAnotherIsNotJoined() {
        const QString channel = freshChannel();
        QLocalServer other;
        other.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(other.listen(channel));
        InstanceHandover first(channel);
        QVERIFY(!first.listen());
        other.close();
        QVERIFY(first.listen());
    }
#endif

    // The channel of one user differs from another's (their configuration folders differ) and
    // stays the same from start to start.
    void channelNameIsTheUsers() {
        const QString name = InstanceHandover::userChannelName();
        QCOMPARE(InstanceHandover::userChannelName(), name);
        QVERIFY2(QFileInfo(name).fileName().startsWith(QStringLiteral("jp.gavelo.Gavelo-")),
                 qPrintable(name));
#ifdef Q_OS_UNIX
        // Not in the shared temporary folder, where anyone could take the name first.
        QCOMPARE(QFileInfo(name).path(), *UserSocket::privateFolder());
#endif
    }

#ifdef Q_OS_UNIX
    // Which folder the socket goes in: the session's runtime folder where it is the user's
    // alone, else a folder of the user's own in the temporary folder, and none where that
    // cannot be had.
    void socketFolderIsTheUsersAlone_data() {
        QTest::addColumn<QString>("runtime"); // the runtime folder's mode, "" for none
        QTest::addColumn<QString>("own");     // what stands at the temporary folder's "gavelo-<uid>"
        QTest::addColumn<QString>("chosen");  // "runtime", "own" or "" for none
        QTest::newRow("runtime folder of the user's") << "0700"
                                                      << ""
                                                      << "runtime";
        QTest::newRow("runtime folder open to others") << "0755"
                                                       << ""
                                                       << "own";
        QTest::newRow("no runtime folder") << ""
                                           << ""
                                           << "own";
        QTest::newRow("own folder found closed") << ""
                                                 << "folder 0700"
                                                 << "own";
        QTest::newRow("own folder found open to others") << ""
                                                         << "folder 0777"
                                                         << "";
        QTest::newRow("own folder taken by another user") << ""
                                                          << "folder of another"
                                                          << "";
        QTest::newRow("own folder a link") << ""
                                           << "link"
                                           << "";
    }
    void socketFolderIsTheUsersAlone() {
        QFETCH(QString, runtime);
        QFETCH(QString, own);
        QFETCH(QString, chosen);
        QTemporaryDir root;
        const QString runtimePath = root.filePath("runtime");
        const QString tmp = root.filePath("tmp");
        QVERIFY(QDir().mkpath(runtimePath) && QDir().mkpath(tmp));
        const QString ownPath = tmp + "/gavelo-" + QString::number(::geteuid());
        if (own.startsWith("folder")) {
            QVERIFY(QDir().mkdir(ownPath));
            ::chmod(QFile::encodeName(ownPath).constData(), own == "folder 0777" ? 0777 : 0700);
            if (own == "folder of another") {
                if (::geteuid() != 0)
                    QSKIP("needs a folder of another user, which only root can make");
                QCOMPARE(::chown(QFile::encodeName(ownPath).constData(), 65534, 65534), 0);
            }
        } else if (own == "link") {
            QVERIFY(QFile::link(runtimePath, ownPath));
        }
        ::chmod(QFile::encodeName(runtimePath).constData(), runtime == "0755" ? 0755 : 0700);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const std::optional<QString> folder = UserSocket::privateFolder();
        const QString name = InstanceHandover::userChannelName();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);

        if (chosen.isEmpty()) {
            QVERIFY(!folder);
            // Then the program runs on alone.
            QVERIFY(name.isEmpty());
            QVERIFY(!InstanceHandover(name).listen());
            return;
        }
        QVERIFY(folder);
        QCOMPARE(*folder, chosen == "runtime" ? runtimePath : ownPath);
        QCOMPARE(QFileInfo(name).path(), *folder);
        QCOMPARE(QFileInfo(ownPath).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                 QFile::Permissions());
    }
#endif

#ifdef Q_OS_LINUX
    // Another user's program that took the socket's name first (in a folder open to all),
    // answering "ok" to whatever it is told: the later start tells it nothing and does not end.
    void foreignListenerIsNotTrusted() {
        if (::geteuid() != 0)
            QSKIP("needs a process of another user, which only root can start");
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        const QByteArray channel = QFile::encodeName(dir.filePath("channel"));
        int ready[2], told[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(told), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Only calls that are safe after a fork, then out.
            ::close(ready[0]);
            ::close(told[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, channel.constData(), size_t(channel.size()));
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(channel.constData(), 0777) != 0 || ::listen(listener, 1) != 0)
                ::_exit(3);
            (void)!::write(ready[1], "r", 1);
            const int peer = ::accept(listener, nullptr, nullptr);
            (void)!::write(peer, "ok\n", 3);
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(peer, buffer, sizeof buffer)) > 0)
                (void)!::write(told[1], buffer, size_t(got));
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(told[1]);
        char r = 0;
        const bool listening = ::read(ready[0], &r, 1) == 1;
        ::close(ready[0]);
        bool handed = true;
        if (listening)
            handed = InstanceHandover(QFile::decodeName(channel))
                         .handToRunning(QStringLiteral("/home/user/落札.gvb"));
        QByteArray heard;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(told[0], buffer, sizeof buffer)) > 0)
            heard.append(buffer, qsizetype(got));
        ::close(told[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY2(listening, "the other user's listener did not start");
        QVERIFY(!handed);
        QCOMPARE(heard, QByteArray());
    }
#endif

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
