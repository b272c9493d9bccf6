#include "support/RecordingDialogs.h"
#include "windows/common/Browser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The desktop's own way to a browser, with a launcher of the test's making on the path in place
// of the desktop's: the user hears of a browser that cannot be started, also when the launcher
// finds that out only after it started.
class TestBrowser : public QObject {
    Q_OBJECT

    QByteArray path_;

    // A launcher named as the desktop's that notes the address it got and ends with that code.
    static void writeLauncher(const QString& folder, int exitCode) {
        QFile script(folder + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1/asked\"\nexit %2\n")
                         .arg(folder)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        QVERIFY(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        QSKIP("the shell starts the browser on Windows and says at once when it cannot");
#endif
        path_ = qgetenv("PATH");
    }
    void cleanup() {
        qputenv("PATH", path_);
    }

    void launcherThatFindsNoBrowser_data() {
        QTest::addColumn<QString>("launcher"); // none, or the launcher's exit code
        QTest::addColumn<bool>("told");
        QTest::newRow("launcher starts the browser") << "0" << false;
        QTest::newRow("launcher finds no browser") << "3" << true;
        QTest::newRow("launcher fails") << "4" << true;
        QTest::newRow("no launcher, no browser") << "none" << true;
    }
    void launcherThatFindsNoBrowser() {
        QFETCH(QString, launcher);
        QFETCH(bool, told);
        QTemporaryDir bin;
        if (launcher != "none")
            writeLauncher(bin.path(), launcher.toInt());
        // The shell the launcher is written in stays reachable; nothing else of the system's is.
        QTemporaryDir shell;
        QVERIFY(QFile::link(QStringLiteral("/bin/sh"), shell.filePath(QStringLiteral("sh"))));
        qputenv("PATH", (bin.path() + u':' + shell.path()).toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");

        RecordingDialogs dialogs;
        const QUrl page(QStringLiteral("https://auction.example/item/a%2F1"));
        const bool started = Browser::open(nullptr, page);
        if (launcher != "none") {
            QVERIFY(started); // the launcher started; what it found comes later
            QTRY_VERIFY(QFile::exists(bin.filePath(QStringLiteral("asked"))));
            QFile asked(bin.filePath(QStringLiteral("asked")));
            QVERIFY(asked.open(QIODevice::ReadOnly));
            QCOMPARE(asked.readAll(), page.toEncoded());
        }
        if (told) {
            QTRY_COMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.lastMessage(),
                     (MessageRequest{QStringLiteral("ブラウザを起動できませんでした。\n") + page.toString(),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}));
        } else {
            // Given the time a failing launcher needs to be heard.
            QTest::qWait(300);
            QVERIFY(dialogs.messages.isEmpty());
        }
    }
};

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
