#include "windows/main/InstanceHandover.h"

#include "platform/Foreground.h"
#include "platform/UserSocket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int kTimeoutMs = 3000;
// A path is one line of UTF-8; a longer message is no start of ours.
constexpr qint64 kMaxMessage = 64 * 1024;

} // namespace

QString InstanceHandover::userChannelName() {
    // The user's configuration folder tells users apart on both systems (on Windows a named
    // pipe is seen by every session of the machine), and a program started with a configuration
    // of its own (the demo) apart from the user's usual one.
    // Elsewhere the socket goes in a folder of the user's that nobody else may enter, not in
    // the shared temporary folder where another user could take the name first.
    const std::optional<QString> folder = UserSocket::privateFolder();
    if (!folder)
        return {};
    const QByteArray user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QString name =
        QStringLiteral("jp.gavelo.Gavelo-") +
        QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
    return folder->isEmpty() ? name : *folder + QLatin1Char('/') + name;
}

InstanceHandover::InstanceHandover(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

InstanceHandover::~InstanceHandover() {
    // The listening pipes close before the name's first one, so the name is never free between.
    delete server_;
}

bool InstanceHandover::handToRunning(const QString& path) {
    if (name_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    // Only a program of this user gets the path, and only its answer ends this start.
    if (!UserSocket::peerIsThisUser(socket.socketDescriptor()))
        return false;
    // The running program may bring its window to the front only with the leave of the one
    // the user started last, which is this one.
    Foreground::allowOtherProcesses();
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    // Its answer says it has the path; without it the path may be lost, and this start runs on.
    // A wait may end with the answer not yet whole (or, on a Windows pipe, with nothing read at
    // all), so wait in short steps until a whole line is here or the time is up.
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired())
            return false;
        const bool gone = socket.state() != QLocalSocket::ConnectedState;
        socket.waitForReadyRead(int(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
        if (gone && !socket.canReadLine() && socket.bytesAvailable() == 0)
            return false;
    }
    return socket.readLine().startsWith("ok");
}

bool InstanceHandover::listen() {
    if (name_.isEmpty())
        return false;
    // A pipe of this name that exists already (Windows) belongs to someone who did not answer:
    // another user's, say, made first to be told the user's files. Its instances are not joined.
    claim_ = std::make_unique<UserSocket::NameClaim>(name_);
    if (!claim_->held()) {
        claim_.reset();
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    if (!server_->listen(name_)) {
        // A socket file left behind by a program that crashed (on Windows pipes go with their
        // process): nobody answered on it, so it may go.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            delete server_;
            server_ = nullptr;
            claim_.reset();
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // Another user's process is not heard, however it reached the socket.
            if (!UserSocket::peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
    return true;
}

void InstanceHandover::readFrom(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
    // The later start closes the connection once it has read this; closing it here could drop
    // the answer unread (a named pipe discards what its reader has not taken).
    socket->write("ok\n");
    socket->flush();
    emit handedOver(path);
}
