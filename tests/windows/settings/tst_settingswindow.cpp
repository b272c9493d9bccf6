/*
 * Tests the settings window in three respects: what it loads from and writes to the stored
 * settings, how it judges values while they are entered, and how its connection test runs and
 * ends. Storage is checked both through Settings and by reading the keys directly, and it is
 * emptied before each test because all of them share it. The connection tests talk to servers on
 * this machine that live in the same thread, so those servers answer only while a test waits in
 * the event loop.
 */
#include "service/ConnectionCheck.h"
#include "service/GetAuInfo.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "support/LoopbackHttpServer.h"
#include "support/ReadOnlyPath.h"
#include "support/RecordingDialogs.h"
#include "support/UnderWine.h"
#include "transfer/TransferLimits.h"
#include "windows/settings/GV000400.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Exactly 64 characters, the one length accepted for an ID that is not empty: 12 up to the second
// hyphen, 10 digits, 26 small and 16 capital letters. It holds a hyphen and a dot, so both must be
// allowed. The rows with wrong IDs are made from it.
const QString kAppId = QStringLiteral("Test-App.Id-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP");

QLineEdit* field(const GV000400& w, const char* name) {
    return child<QLineEdit>(w, name);
}
QPushButton* okButton(const GV000400& w) {
    return child<QDialogButtonBox>(w, "buttons")->button(QDialogButtonBox::Ok);
}
// The window marks a note through a dynamic property. A label without that property gives false,
// so a note that was never marked counts as not wrong.
bool noteIsWrong(const GV000400& w, const char* name) {
    return child<QLabel>(w, name)->property("wrong").toBool();
}
// Opens the same storage as Settings but without its getters, so a test sees the keys themselves
// and whether one is present at all. QSettings cannot be copied; returning it works because the
// object is built directly in the caller's variable.
QSettings storedSettings() {
    return QSettings(Settings::filePath(), QSettings::NativeFormat);
}

// Answers every connection with a plain HTTP line, so a client that expects TLS gets no
// handshake.
class PlainTextServer : public QTcpServer {
public:
    PlainTextServer() {
        // Port 0 lets the system choose a free port, which connectionTest then reads with
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop goes
            // on until nextPendingConnection returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                // disconnectFromHost first lets the buffered answer go out, so disconnected is
                // emitted later and the connection made on the next line still catches it to
                // delete the socket.
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls init and cleanup around each test and around each row of a data-driven one, so
    // every row starts with nothing stored.
    void init() { storedSettings().clear(); }
    // connectionTest changes transfer limits that outlive the test function. They are put back
    // here because cleanup also runs after a row that failed or was skipped, and
    // cancelStopsAWaitingTest measures against the normal idle time-out.
    void cleanup() { TransferLimits::resetForTesting(); }
    void cleanupTestCase() { storedSettings().clear(); }

    // The window shows what is stored (or the defaults), OK writes what was changed under the
    // keys the program reads, and キャンセル writes nothing.
    void showsAndWritesTheStoredSettings() {
        // Stored before the window is built, so the address shown below must come from the
        // settings, while the two page addresses show the defaults.
        Settings::setServiceBaseUrl("http://127.0.0.1:8080");
        {
            GV000400 w;
            QCOMPARE(field(w, "appIdEdit")->text(), QString());
            QCOMPARE(field(w, "appIdEdit")->echoMode(), QLineEdit::Password);
            QCOMPARE(field(w, "baseUrlEdit")->text(), QStringLiteral("http://127.0.0.1:8080"));
            QCOMPARE(field(w, "itemPageEdit")->text(), Settings::DEFAULT_ITEM_PAGE_URL);
            QCOMPARE(field(w, "developerPageEdit")->text(), Settings::DEFAULT_DEVELOPER_PAGE_URL);
            QVERIFY(!child<QCheckBox>(w, "reopenBox")->isChecked());
            field(w, "appIdEdit")->setText(kAppId);
            field(w, "baseUrlEdit")->setText("https://example.invalid/svc");
            child<QCheckBox>(w, "reopenBox")->setChecked(true);
            child<QDialogButtonBox>(w, "buttons")->button(QDialogButtonBox::Cancel)->click();
            QCOMPARE(w.result(), int(QDialog::Rejected));
        }
        // After Cancel the getters must still give the state from before the window opened: no ID,
        // the loopback address and the option off.
        QCOMPARE(Settings::appId(), QString());
        QCOMPARE(Settings::serviceBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
        QVERIFY(!Settings::reopenLastRegister());

        {
            GV000400 w;
            // The spaces around the ID must be gone once it is stored, as when it is pasted with
            // blanks at its ends.
            field(w, "appIdEdit")->setText("  " + kAppId + " ");
            field(w, "baseUrlEdit")->setText("https://example.invalid/svc");
            field(w, "itemPageEdit")->setText("https://example.invalid/item?id={id}");
            child<QCheckBox>(w, "reopenBox")->setChecked(true);
            okButton(w)->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(Settings::appId(), kAppId);
        // Reads by key name. The getter above would also agree if the window and Settings shared a
        // misspelt key.
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("service/appId").toString(), kAppId);
        QCOMPARE(stored.value("service/baseUrl").toString(), QStringLiteral("https://example.invalid/svc"));
        QCOMPARE(stored.value("service/itemPageUrl").toString(),
                 QStringLiteral("https://example.invalid/item?id={id}"));
        QVERIFY(stored.value("startup/reopenLastRegister").toBool());
        // A value left at its default is not written, so it follows the program's default.
        QVERIFY(!stored.contains("about/developerPageUrl"));
    }

    // Settings that cannot be written are not taken for saved: OK says so and the window stays
    // open with what was typed; once the file can be written again, OK stores it.
    void unwritableSettingsKeepWhatWasTyped() {
        Settings::setServiceBaseUrl("http://127.0.0.1:8080"); // the file exists
        // The next steps need a real file whose permissions can be changed. Where the native
        // settings live elsewhere, as in the Windows registry, the test is skipped.
        const QFileInfo file(Settings::filePath());
        if (!file.isFile())
            QSKIP("the settings are not kept in a file here");
        RecordingDialogs dialogs;
        GV000400 w;
        {
            // Both are made read-only because settings can be saved in two ways: writing in place
            // needs the file, while replacing it with a new one needs the folder. Both guards end
            // with this block, so the second OK can write again.
            ReadOnlyPath folder(file.absolutePath());
            ReadOnlyPath stored(file.absoluteFilePath());
            if (!folder.made() || !stored.made())
                QSKIP("the settings file cannot be made read-only here");
            field(w, "appIdEdit")->setText(kAppId);
            child<QCheckBox>(w, "reopenBox")->setChecked(true);
            okButton(w)->click();
            // The window is never shown in this test, so its result and the text still in the
            // field stand for "stays open".
            QVERIFY(w.result() != int(QDialog::Accepted));
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.lastMessage().text.startsWith(QStringLiteral("設定を保存できませんでした。")),
                     qPrintable(dialogs.lastMessage().text));
            QCOMPARE(field(w, "appIdEdit")->text(), kAppId);
        }
        okButton(w)->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Still the one message from the failed attempt: the successful OK adds none.
        QCOMPARE(dialogs.messages.size(), 1);
        // Opens the file itself as INI text, so the values must have reached the disk and not only
        // the window.
        QSettings written(file.absoluteFilePath(), QSettings::IniFormat);
        QCOMPARE(written.value("service/appId").toString(), kAppId);
        QVERIFY(written.value("startup/reopenLastRegister").toBool());
    }

    // Each value is checked as it is typed; OK waits for valid values. An empty ID is allowed
    // (nothing can be fetched yet), a wrong one is not.
    void valuesCheckedAsTyped_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ID empty") << "appIdEdit"
                                  << "" << true;
        QTest::newRow("ID of 64 characters") << "appIdEdit" << kAppId << true;
        // The lengths on either side of 64 are both refused.
        QTest::newRow("ID of 63 characters") << "appIdEdit" << kAppId.left(63) << false;
        QTest::newRow("ID of 65 characters") << "appIdEdit" << kAppId + "x" << false;
        // Cutting to 63 and adding one character keeps the length at 64, so this row and the next
        // can fail only because of the character itself.
        QTest::newRow("ID with an underscore") << "appIdEdit" << kAppId.left(63) + "_" << false;
        QTest::newRow("ID with a full-width letter") << "appIdEdit" << kAppId.left(63) + "Ａ" << false;
        QTest::newRow("address http") << "baseUrlEdit"
                                      << "http://127.0.0.1:1" << true;
        QTest::newRow("address without scheme") << "baseUrlEdit"
                                                << "127.0.0.1:1" << false;
        QTest::newRow("address with a query") << "baseUrlEdit"
                                              << "https://h/?a=1" << false;
        QTest::newRow("address of a file") << "baseUrlEdit"
                                           << "file:///etc/passwd" << false;
        QTest::newRow("item page with {id}") << "itemPageEdit"
                                             << "https://h/p/{id}" << true;
        // The same address as in the row above without its placeholder, so {id} alone decides.
        QTest::newRow("item page without {id}") << "itemPageEdit"
                                                << "https://h/p/" << false;
        QTest::newRow("item page of another scheme") << "itemPageEdit"
                                                     << "ftp://h/{id}" << false;
        QTest::newRow("developer page") << "developerPageEdit"
                                        << "https://h/dev" << true;
        QTest::newRow("developer page empty") << "developerPageEdit"
                                              << "" << false;
    }
    // OK and the note must agree: a refused value disables the button and marks the note, an
    // accepted one does neither. The empty ID is left out of the last check because a search for
    // an empty string always succeeds.
    void valuesCheckedAsTyped() {
        QFETCH(QString, fieldName);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        GV000400 w;
        // A new window starts out valid, since the defaults pass and an empty ID is allowed. A
        // button disabled later is therefore due to the one value set here.
        QVERIFY(okButton(w)->isEnabled());
        QTest::keyClicks(field(w, qPrintable(fieldName)), QString()); // focus only
        field(w, qPrintable(fieldName))->setText(value);
        QCOMPARE(okButton(w)->isEnabled(), accepted);
        // Each note is named after its field: "baseUrlEdit" becomes "baseUrlNote".
        QString note = fieldName;
        note.replace("Edit", "Note");
        QCOMPARE(noteIsWrong(w, qPrintable(note)), !accepted);
        // The note never repeats the ID.
        if (fieldName == "appIdEdit" && !value.isEmpty())
            QVERIFY(!child<QLabel>(w, "appIdNote")->text().contains(value));
    }

    // 接続テスト asks the service for the typed auction ID with the values as typed (not yet
    // stored) and says what came back.
    void connectionTest_data() {
        // serverKind chooses which server the window is pointed at. Status and body matter only
        // for "http"; the other kinds send no prepared answer, so their rows hold 0 and an empty
        // body.
        QTest::addColumn<QString>("serverKind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Held as int because the result label keeps the kind in a property that the test reads
        // back with toInt().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("textPart");
        const QByteArray item = "<?xml version=\"1.0\"?><ResultSet><Result><AuctionID>t1</AuctionID>"
                                "<Title>テスト品の時計</Title></Result></ResultSet>";
        const QByteArray error =
            "<?xml version=\"1.0\"?><Error><Message>Your Request was Forbidden</Message></Error>";
        QTest::newRow("answer") << "http" << 200 << item << int(ConnectionCheck::Kind::Answer)
                                << "テスト品の時計";
        QTest::newRow("error document") << "http" << 200 << error << int(ConnectionCheck::Kind::ErrorDocument)
                                        << "Your Request was Forbidden";
        // The same document as in the row before, now sent with status 403. It is still recognized
        // as the service's own error, and the text must name the status as well.
        QTest::newRow("error status with its document")
            << "http" << 403 << error << int(ConnectionCheck::Kind::ErrorDocument) << "HTTP 403";
        // The body is well-formed XML with status 200, yet it is neither a result nor an error
        // document, so being parseable is not enough.
        QTest::newRow("not the service") << "http" << 200 << QByteArray("<html/>")
                                         << int(ConnectionCheck::Kind::Unreadable) << "読めませんでした";
        QTest::newRow("silence") << "silent" << 0 << QByteArray() << int(ConnectionCheck::Kind::NoAnswer)
                                 << "応答がありません";
        QTest::newRow("no TLS on the other side")
            << "plain" << 0 << QByteArray() << int(ConnectionCheck::Kind::TlsFailure) << "TLS";
        QTest::newRow("connection refused") << "refusing" << 0 << QByteArray()
                                            << int(ConnectionCheck::Kind::Failed) << "接続できませんでした";
    }
    void connectionTest() {
        QFETCH(QString, serverKind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, textPart);
        if (serverKind == "plain" && runsUnderWine())
            QSKIP("under wine the TLS layer (Schannel over GnuTLS) waits on for a handshake from a server "
                  "that answers in plain HTTP until the time-out, instead of failing the handshake");
        // A short idle time-out for the silent server; the others answer or fail at once.
        TransferLimits::setAnswerForTesting({64 * 1024, serverKind == "silent" ? 700 : 10000, 15000});
        // Both servers are started in every row, and base decides which one is asked. The "http"
        // and "silent" rows keep the address of the first and differ only in the route set on it.
        LoopbackHttpServer server;
        PlainTextServer plain;
        QString base = server.baseUrl();
        if (serverKind == "silent") {
            LoopbackAnswer silence;
            silence.mode = LoopbackAnswer::Mode::NeverAnswer;
            server.route(GetAuInfo::REQUEST_PATH, silence);
        } else if (serverKind == "plain") {
            // An https address that leads to a server speaking plain HTTP: the connection is made,
            // but the handshake cannot succeed.
            base = QStringLiteral("https://127.0.0.1:%1").arg(plain.serverPort());
        } else if (serverKind == "refusing") {
            base = LoopbackHttpServer::refusingBaseUrl();
        } else {
            server.route(GetAuInfo::REQUEST_PATH, status, "text/xml; charset=utf-8", body);
        }

        RecordingDialogs dialogs;
        GV000400 w;
        QPushButton* test = child<QPushButton>(w, "testButton");
        // The test button needs both an ID and an auction ID, so it is checked before and after
        // each is filled in.
        QVERIFY(!test->isEnabled()); // no ID yet
        field(w, "appIdEdit")->setText(kAppId);
        field(w, "baseUrlEdit")->setText(base);
        QVERIFY(!test->isEnabled()); // no auction ID to ask for
        field(w, "testIdEdit")->setText(" t1 ");
        QVERIFY(test->isEnabled());
        // Set up before the click so that the signal cannot come before anyone listens for it.
        QSignalSpy checked(&w, &GV000400::connectionChecked);
        test->click();
        // click() only starts the request. No answer can have been handled yet, because the event
        // loop runs again only in the wait below, so the running state can be seen here.
        QVERIFY(w.isTesting());
        QVERIFY(!test->isEnabled());
        // 20000 ms is longer than the 10000 ms idle time-out set above, so even a server that
        // unexpectedly stays silent ends in a reported result and not in a failed wait.
        QVERIFY(checked.wait(20000));
        QVERIFY(test->isEnabled());

        QLabel* result = child<QLabel>(w, "testResult");
        QCOMPARE(result->property("kind").toInt(), kind);
        QVERIFY2(result->text().contains(textPart), qPrintable(result->text()));
        // The ID travels in the query of the request, so an error text that quoted the address
        // would show it on screen.
        QVERIFY(!result->text().contains(kAppId));
        // A reason goes on one line of its own at most, under the sentence that says what to do.
        QVERIFY2(result->text().count('\n') <= 1, qPrintable(result->text()));
        // Only these rows have a request to inspect. There must be exactly one, so nothing is sent
        // twice, and it must carry "t1" without the spaces typed around it.
        if (serverKind == "http") {
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().queryValue("auctionID"), QStringLiteral("t1"));
            QCOMPARE(server.requests().first().queryValue("appid"), kAppId);
        }
        // Testing stores nothing, and shows no message box.
        QVERIFY(!storedSettings().contains("service/appId"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // 中止 stops a test that waits for a silent service, long before its time-out, and says so.
    void cancelStopsAWaitingTest() {
        // Leaves the time-out at its normal length, so a quick end can only come from the cancel
        // button.
        LoopbackHttpServer server;
        LoopbackAnswer silence;
        silence.mode = LoopbackAnswer::Mode::NeverAnswer;
        server.route(GetAuInfo::REQUEST_PATH, silence);
        RecordingDialogs dialogs;
        GV000400 w;
        QPushButton* test = child<QPushButton>(w, "testButton");
        QPushButton* cancel = child<QPushButton>(w, "testCancelButton");
        field(w, "appIdEdit")->setText(kAppId);
        field(w, "baseUrlEdit")->setText(server.baseUrl());
        field(w, "testIdEdit")->setText("t1");
        QVERIFY(!cancel->isEnabled()); // nothing to stop yet
        QSignalSpy checked(&w, &GV000400::connectionChecked);
        QElapsedTimer waited;
        waited.start();
        test->click();
        // Waits until the request has reached the server. Cancelling earlier would only show that
        // a request not yet sent can be dropped.
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(cancel->isEnabled());
        cancel->click();
        // wait() counts only signals that arrive after it is called, so the window has to report
        // the cancelled test once click() has returned. Half of the idle time-out keeps an
        // ordinary time-out from passing as a cancel.
        QVERIFY(checked.wait(ConnectionCheck::MAX_IDLE_MS / 2));
        QVERIFY(waited.elapsed() < ConnectionCheck::MAX_IDLE_MS);

        QLabel* result = child<QLabel>(w, "testResult");
        QCOMPARE(result->property("kind").toInt(), int(ConnectionCheck::Kind::Cancelled));
        QCOMPARE(result->text(), QStringLiteral("接続テストを中止しました。"));
        QVERIFY(!w.isTesting());
        QVERIFY(test->isEnabled());
        QVERIFY(!cancel->isEnabled());
        // The server must see its connection go, which shows that the transfer itself ended and
        // not just the display. Closing takes a few turns of the event loop, hence the retry for
        // up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Closing the window during a test stops it.
    void closingStopsARunningTest() {
        LoopbackHttpServer server;
        LoopbackAnswer silence;
        silence.mode = LoopbackAnswer::Mode::NeverAnswer;
        server.route(GetAuInfo::REQUEST_PATH, silence);
        GV000400 w;
        field(w, "appIdEdit")->setText(kAppId);
        field(w, "baseUrlEdit")->setText(server.baseUrl());
        field(w, "testIdEdit")->setText("t1");
        child<QPushButton>(w, "testButton")->click();
        QTRY_COMPARE(server.requests().size(), 1);
        // Unlike the cancel button, closing must stop the test at once: isTesting is checked on
        // the next line without returning to the event loop. Only the server's view of the closed
        // connection may lag behind.
        w.reject();
        QVERIFY(!w.isTesting());
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
