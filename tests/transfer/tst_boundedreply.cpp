/*
 * Checks how a transfer ends when it meets a size limit, a time limit, a cancel or an HTTP error.
 * Each transfer test gives the loopback server an answer for a path, starts a BoundedReply on it,
 * waits for its finished signal and then compares the outcome and what is left of the body. The
 * size and time limits share one test function fed by a table, whose rows are built so that a
 * single limit can strike. One server serves all tests, and its request list is emptied before
 * each.
 */
#include "support/LoopbackHttpServer.h"
#include "support/UnderWine.h"
#include "transfer/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

// Lets the outcome be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(BoundedReply::Outcome)

namespace {

// Small enough for a test; the clocks far apart, so the outcome tells which one stopped it.
TransferLimits testLimits() {
    TransferLimits limits;
    limits.maxBytes = 1000;
    // Both clocks outlast the 15 seconds that limits() waits, so a limit that fails to act shows
    // up as a failed wait. A row shortens at most one of them.
    limits.idleTimeoutMs = 20000;
    limits.deadlineMs = 20000;
    return limits;
}

} // namespace

class TestBoundedReply : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so a test that waits for a request
    // cannot be satisfied by an earlier one.
    void init() { server.clearRequests(); }
    void limits_data();
    void limits();
    void cancelStopsTheTransfer();
    void errorStatusKeepsItsBody();
    void texts_data();
    void texts();

private:
    LoopbackHttpServer server;
};

void TestBoundedReply::limits_data() {
    QTest::addColumn<LoopbackAnswer>("answer");
    QTest::addColumn<int>("idleTimeoutMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<BoundedReply::Outcome>("outcome");
    // The expected size of the body afterwards; -1 where it depends on timing and is not compared.
    QTest::addColumn<int>("bodySize");

    // The maximum is inclusive: 1000 bytes pass, 1001 do not. Both are tried with and without an
    // announced length, as the header check and the counting of received bytes are separate ways
    // to refuse.
    LoopbackAnswer exact;
    exact.body = QByteArray(1000, 'a');
    QTest::newRow("body of the maximum")
        << exact << 20000 << 20000 << BoundedReply::Outcome::Complete << 1000;
    LoopbackAnswer exactUnannounced = exact;
    exactUnannounced.announceLength = false;
    QTest::newRow("body of the maximum without a length")
        << exactUnannounced << 20000 << 20000 << BoundedReply::Outcome::Complete << 1000;

    // Sent slowly: waiting for the data would run into the deadline; the header alone refuses it.
    LoopbackAnswer announcedTooLong;
    announcedTooLong.body = QByteArray(1001, 'a');
    announcedTooLong.mode = LoopbackAnswer::Mode::Trickle;
    // With a second between the pieces, far fewer than 1000 bytes can arrive before the 3 second
    // deadline, so counting them could not give TooLarge.
    announcedTooLong.trickleIntervalMs = 1000;
    QTest::newRow("length over the maximum refused at once")
        << announcedTooLong << 20000 << 3000 << BoundedReply::Outcome::TooLarge << 0;

    LoopbackAnswer oneByteTooMany;
    oneByteTooMany.body = QByteArray(1001, 'a');
    // Without a length in the header, only the count of received bytes can refuse the answer. What
    // had arrived is dropped, hence the expected size 0.
    oneByteTooMany.announceLength = false;
    QTest::newRow("one byte past the maximum, counted")
        << oneByteTooMany << 20000 << 20000 << BoundedReply::Outcome::TooLarge << 0;

    LoopbackAnswer endless;
    endless.mode = LoopbackAnswer::Mode::Endless;
    QTest::newRow("endless stream") << endless << 20000 << 20000 << BoundedReply::Outcome::TooLarge << 0;

    // A byte every 50 ms never leaves the line idle; only the deadline ends it.
    LoopbackAnswer trickle;
    // 900 bytes stay under the maximum, so size cannot end it. The whole body would take 900 x 50
    // ms = 45 seconds, while the deadline strikes after 400 ms with some bytes received.
    trickle.body = QByteArray(900, 'a');
    trickle.mode = LoopbackAnswer::Mode::Trickle;
    trickle.trickleIntervalMs = 50;
    QTest::newRow("trickle past the deadline")
        << trickle << 20000 << 400 << BoundedReply::Outcome::Deadline << -1;

    // Nothing is ever sent, so the 300 ms idle clock runs out long before the 20 second deadline.
    LoopbackAnswer silent;
    silent.mode = LoopbackAnswer::Mode::NeverAnswer;
    QTest::newRow("silence past the idle time-out")
        << silent << 300 << 20000 << BoundedReply::Outcome::IdleTimeout << 0;
}

void TestBoundedReply::limits() {
    QFETCH(LoopbackAnswer, answer);
    QFETCH(int, idleTimeoutMs);
    QFETCH(int, deadlineMs);
    QFETCH(BoundedReply::Outcome, outcome);
    QFETCH(int, bodySize);
    server.route("/item", answer);

    TransferLimits limits = testLimits();
    limits.idleTimeoutMs = idleTimeoutMs;
    limits.deadlineMs = deadlineMs;
    // Declared before the reply so that it outlives it.
    QNetworkAccessManager network;
    BoundedReply reply(network, QUrl(server.url("/item")), limits);
    QSignalSpy finished(&reply, &BoundedReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply.outcome(), outcome);
    if (bodySize >= 0)
        QCOMPARE(reply.body().size(), bodySize);
    // Holds for every row, also for the one whose exact size is not compared.
    QVERIFY(reply.body().size() <= limits.maxBytes);
    // The server sees the connection go: the transfer was stopped, not waited out.
    // (Wine does not pass a reset from the client on to the server's socket, which stays open.)
    if (!runsUnderWine())
        QTRY_COMPARE(server.openConnections(), 0);
    // Leaves time for a late second signal, for instance from a clock still running; finished must
    // come exactly once.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TestBoundedReply::cancelStopsTheTransfer() {
    LoopbackAnswer endless;
    endless.mode = LoopbackAnswer::Mode::Trickle;
    endless.body = QByteArray(100000, 'a');
    server.route("/slow", endless);
    QNetworkAccessManager network;
    TransferLimits limits = testLimits();
    // The announced 100000 bytes would exceed the usual test maximum and end the transfer as
    // TooLarge before it could be cancelled.
    limits.maxBytes = endless.body.size();
    BoundedReply reply(network, QUrl(server.url("/slow")), limits);
    QSignalSpy finished(&reply, &BoundedReply::finished);
    // Once the server has the request, the cancel hits a transfer that is really under way.
    QTRY_VERIFY(!server.requests().isEmpty());

    reply.cancel();
    // The state changes at once but the signal comes later: wait() counts only signals emitted
    // while it waits, so one sent from inside cancel() would fail the next line.
    QVERIFY(reply.isFinished());
    QVERIFY(finished.wait());
    QCOMPARE(reply.outcome(), BoundedReply::Outcome::Cancelled);
    // Wine does not pass a reset from the client on to the server's socket, which stays open.
    if (!runsUnderWine())
        QTRY_COMPARE(server.openConnections(), 0);
}

// An HTTP error counts as Failed, yet its status, reason and body stay readable, unlike the body
// of an answer that was too large. Callers can therefore show the server's own message.
void TestBoundedReply::errorStatusKeepsItsBody() {
    server.route("/denied", 403, "text/xml", "<Error><Message>no</Message></Error>");
    QNetworkAccessManager network;
    BoundedReply reply(network, QUrl(server.url("/denied")), testLimits());
    QSignalSpy finished(&reply, &BoundedReply::finished);
    QVERIFY(finished.wait());
    QCOMPARE(reply.outcome(), BoundedReply::Outcome::Failed);
    QCOMPARE(reply.httpStatus(), 403);
    QCOMPARE(reply.httpReason(), QStringLiteral("Forbidden"));
    QCOMPARE(reply.body(), QByteArray("<Error><Message>no</Message></Error>"));
}

void TestBoundedReply::texts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("answer limit") << qint64(TransferLimits::ANSWER_MAX_BYTES) << "4 MB";
    QTest::newRow("image limit") << qint64(TransferLimits::IMAGE_MAX_BYTES) << "32 MB";
    // 1536 x 1024 bytes are one and a half times 1024 x 1024. The last row, 1000, is below 1024
    // and so stays in bytes.
    QTest::newRow("fraction of a megabyte") << qint64(1536 * 1024) << "1.5 MB";
    QTest::newRow("kilobytes") << qint64(2048) << "2 KB";
    QTest::newRow("bytes") << qint64(1000) << QStringLiteral("1000 バイト");
}

void TestBoundedReply::texts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(BoundedReply::sizeText(bytes), text);
    QCOMPARE(BoundedReply::secondsText(TransferLimits::IDLE_TIMEOUT_MS), QStringLiteral("60 秒"));
    // A part of a second is kept as a fraction: 300 ms gives 0.3, while whole seconds show no
    // decimals.
    QCOMPARE(BoundedReply::secondsText(300), QStringLiteral("0.3 秒"));
}

QTEST_GUILESS_MAIN(TestBoundedReply)
#include "tst_boundedreply.moc"
