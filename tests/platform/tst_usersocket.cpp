#include "platform/UserSocket.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>

#ifdef Q_OS_WIN
#include "platform/PipeUser.h"

#include <windows.h>

#include <io.h>
#include <sddl.h>
#endif

namespace {

QString freshName() {
    const QString name = QStringLiteral("gavelo-usersocket-") + QUuid::createUuid().toString(QUuid::Id128);
    const std::optional<QString> folder = UserSocket::privateFolder();
    return folder && !folder->isEmpty() ? *folder + QLatin1Char('/') + name : name;
}

// A server of the user's and a client connected to it, each end with its descriptor.
struct ConnectedPair {
    QLocalServer server;
    QLocalSocket client;
    QLocalSocket* accepted = nullptr;

    bool connect(const QString& name) {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server.listen(name))
            return false;
        client.connectToServer(name);
        if (!client.waitForConnected(3000) || !server.waitForNewConnection(3000))
            return false;
        accepted = server.nextPendingConnection();
        return accepted != nullptr;
    }
};

#ifdef Q_OS_WIN
// A security identifier from its written form, freed with LocalFree.
PSID sidFromString(const QString& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(reinterpret_cast<const wchar_t*>(text.utf16()), &sid))
        return nullptr;
    return sid;
}

QString ownSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QByteArray buffer(256, '\0');
    DWORD size = 0;
    QString text;
    if (GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size)) {
        wchar_t* written = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &written)) {
            text = QString::fromWCharArray(written);
            LocalFree(written);
        }
    }
    CloseHandle(token);
    return text;
}
#endif

// The other program of a test: listens on the name under a claim of it, says so on its output,
// and tells the one client it takes whether it trusts it.
constexpr char kServeVariable[] = "GAVELO_TEST_SERVE_SOCKET";

int serve(const QString& name) {
    UserSocket::NameClaim claim(name);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!claim.held() || !server.listen(name))
        return 2;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 3;
    out.write("listening\n");
    out.flush();
    if (!server.waitForNewConnection(30000))
        return 4;
    QLocalSocket* client = server.nextPendingConnection();
    client->write(UserSocket::peerIsThisUser(client->socketDescriptor()) ? "trusted\n" : "refused\n");
    client->waitForBytesWritten(3000);
    // The client closes once it has read the answer (a pipe drops what its reader has not taken).
    client->waitForDisconnected(30000);
    return 0;
}

} // namespace

class TestUserSocket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Two ends of the user's own socket: each trusts the other.
    void bothEndsOfTheUsersSocketAreTrusted() {
        ConnectedPair pair;
        QVERIFY(pair.connect(freshName()));
        QVERIFY(UserSocket::peerIsThisUser(pair.client.socketDescriptor()));
        QVERIFY(UserSocket::peerIsThisUser(pair.accepted->socketDescriptor()));
        // Once the other end has gone, neither is a peer to trust.
        pair.client.abort();
        QVERIFY(!UserSocket::peerIsThisUser(pair.client.socketDescriptor()));
    }

    // The user's program in another process: each end trusts the other, and the name that
    // program holds is not free to claim here.
    void otherProcessOfTheUserIsTrusted() {
        const QString name = freshName();
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kServeVariable), name);
        other.setProcessEnvironment(environment);
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForStarted(30000));
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("listening"));
#ifdef Q_OS_WIN
        QVERIFY(!UserSocket::NameClaim(name).held());
#endif
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(3000));
        QVERIFY(UserSocket::peerIsThisUser(client.socketDescriptor()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                client.waitForReadyRead(100);
                return client.canReadLine();
            },
            30000));
        QCOMPARE(client.readLine(), QByteArray("trusted\n"));
        client.disconnectFromServer();
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
    }

    // Whatever is no connected socket has no peer to trust: any failure to tell counts as
    // another user.
    void noConnectionIsTrusted_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("no descriptor") << "none";
        QTest::newRow("a file") << "file";
    }
    void noConnectionIsTrusted() {
        QFETCH(QString, what);
        QTemporaryFile file;
        qintptr descriptor = -1;
        if (what == "file") {
            QVERIFY(file.open());
#ifdef Q_OS_WIN
            descriptor = qintptr(_get_osfhandle(file.handle()));
#else
            descriptor = file.handle();
#endif
        }
        QVERIFY(!UserSocket::peerIsThisUser(descriptor));
    }

    // The name is held once: a second claim of it, or of a pipe someone already listens on,
    // is refused, and the name is free again when the claim goes. The server listens under a
    // claim of its own name, and the user's clients reach it.
    void nameIsClaimedOnce() {
        const QString name = freshName();
        {
            UserSocket::NameClaim claim(name);
            QVERIFY(claim.held());
            ConnectedPair pair;
            QVERIFY(pair.connect(name));
            QVERIFY(UserSocket::peerIsThisUser(pair.client.socketDescriptor()));
#ifdef Q_OS_WIN
            QVERIFY(!UserSocket::NameClaim(name).held());
#endif
        }
        QVERIFY(UserSocket::NameClaim(name).held());
#ifdef Q_OS_WIN
        // A pipe made without a claim, as by another program.
        QLocalServer other;
        other.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(other.listen(name));
        QVERIFY(!UserSocket::NameClaim(name).held());
        QVERIFY(!UserSocket::NameClaim(QStringLiteral("\\\\.\\pipe\\") + name).held());
#endif
    }

#ifdef Q_OS_WIN
    // Whose process and whose identifier is this user's: the check that decides whether the
    // other end of a pipe is trusted, given users it cannot meet as a process here.
    void onlyThisUsersIdentifierIsTheUsers_data() {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<bool>("theUsers");
        QTest::newRow("the user's own") << ownSid() << true;
        QTest::newRow("the system's") << "S-1-5-18" << false;
        QTest::newRow("the local service's") << "S-1-5-19" << false;
        QTest::newRow("everyone") << "S-1-1-0" << false;
        QTest::newRow("the administrators") << "S-1-5-32-544" << false;
        QTest::newRow("a user of another machine") << "S-1-5-21-1-2-3-1001" << false;
    }
    void onlyThisUsersIdentifierIsTheUsers() {
        QFETCH(QString, sid);
        QFETCH(bool, theUsers);
        QVERIFY2(!sid.isEmpty(), "the user's own identifier could not be read");
        PSID binary = sidFromString(sid);
        QVERIFY(binary);
        const bool verdict = PipeUser::sidIsThisUser(binary);
        LocalFree(binary);
        QCOMPARE(verdict, theUsers);
    }

    void processesOfTheUser() {
        QVERIFY(PipeUser::processRunsAsThisUser(GetCurrentProcessId()));
        // The system's idle process, which no user's program may open, and an id no process has.
        QVERIFY(!PipeUser::processRunsAsThisUser(0));
        QVERIFY(!PipeUser::processRunsAsThisUser(0xfffffff0));
        QVERIFY(!PipeUser::sidIsThisUser(nullptr));
    }
#endif
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kServeVariable))
        return serve(qEnvironmentVariable(kServeVariable));
    TestUserSocket test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_usersocket.moc"
