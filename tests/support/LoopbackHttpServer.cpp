#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// The listening socket and the open connections; created, used and deleted on the server's thread.
class LoopbackConnections : public QObject {
public:
    // server_ is made a child of this object because moveToThread() takes children along but not
    // plain members. Without the parent it would stay on the thread that created it.
    explicit LoopbackConnections(LoopbackHttpServer& owner) : owner_(owner), server_(this) {
        connect(&server_, &QTcpServer::newConnection, this, &LoopbackConnections::accept);
    }

    quint16 listen() {
        // Port 0 lets the system pick a free port, so servers running side by side do not collide.
        server_.listen(QHostAddress::LocalHost, 0);
        return server_.serverPort();
    }

private:
    void accept() {
        // Several connections may be waiting when the signal arrives, so the queue is emptied.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            owner_.openConnections_.ref();
            // The count falls when the socket object is deleted, which deleteLater puts off to the
            // event loop, so it can lag a little behind the disconnect.
            connect(socket, &QObject::destroyed, this, [this] { owner_.openConnections_.deref(); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // On Windows a connection the client reset ends in an error without "disconnected".
            connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        }
    }

    // May run several times for one request, since TCP delivers it in arbitrary pieces. Nothing is
    // recorded or answered until the header and the announced body are there.
    void readFrom(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;

        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        LoopbackRequest request;
        qsizetype bodyLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                bodyLength = value.toLongLong();
        }
        // The 4 is the length of the blank line's "\r\n\r\n". With the header ending at 100 and a
        // Content-Length of 20, 124 bytes are needed.
        if (buffer.size() < headerEnd + 4 + bodyLength)
            return; // the body is still on its way
        // buffer refers into this hash and must not be used from here on; lines already holds its
        // own copies.
        pending_.remove(socket);

        // value() gives an empty array where a part is missing, so a malformed request line does
        // not index past the end.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype mark = target.indexOf('?');
        // Decoded after the split at "?", so an escaped question mark stays in the path:
        // "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
        request.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
        if (mark >= 0) {
            request.rawQuery = target.mid(mark + 1);
            request.queryItems =
                QUrlQuery(QString::fromLatin1(request.rawQuery)).queryItems(QUrl::FullyDecoded);
        }
        // Recorded before the answer goes out, so a client that has its answer will find the
        // request in requests().
        owner_.record(request);
        respond(socket, owner_.answerFor(request.path));
    }

    // answer lives only as long as this call. What is sent later, in Trickle and Endless mode,
    // must therefore be copied into the lambdas.
    static void respond(QTcpSocket* socket, const LoopbackAnswer& answer) {
        if (answer.mode == LoopbackAnswer::Mode::NeverAnswer)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
        if (!answer.contentType.isEmpty())
            head += "Content-Type: " + answer.contentType + "\r\n";
        if (!answer.location.isEmpty())
            head += "Location: " + answer.location + "\r\n";
        // For BreakOffBody this is still the size of the whole body, which is how the client can
        // tell that the rest is missing.
        if (answer.announceLength && answer.mode != LoopbackAnswer::Mode::Endless)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (answer.mode == LoopbackAnswer::Mode::Trickle) {
            trickle(socket, answer.body, answer.trickleBytes, answer.trickleIntervalMs);
            return;
        }
        if (answer.mode == LoopbackAnswer::Mode::Endless) {
            // Another round whenever what was written has nearly gone out.
            const QByteArray round = answer.body.isEmpty() ? QByteArray(4096, 'x') : answer.body;
            // Refills the socket's queue up to 65536 bytes and then stops. Writing without that
            // limit would never return to the event loop, and memory would grow without end.
            const auto more = [socket, round] {
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 65536)
                    socket->write(round);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            // The first round has to be started by hand; from then on bytesWritten keeps it going.
            more();
            return;
        }
        if (answer.mode == LoopbackAnswer::Mode::BreakOffBody) {
            socket->write(answer.body.left(answer.body.size() / 2));
            // abort() throws away what is still queued, so the half body is pushed out first.
            socket->flush();
            socket->abort();
            return;
        }
        socket->write(answer.body);
        // Closes only after the queued bytes have been written, unlike abort().
        socket->disconnectFromHost();
    }

    static void trickle(QTcpSocket* socket, const QByteArray& body, int stepBytes, int intervalMs) {
        // As a child of the socket the timer goes with it, so a client that leaves early ends the
        // trickle.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, stepBytes, sent] {
            // The end is noticed one tick after the last piece. A body of 5 bytes in steps of 2
            // goes out as 2, 2 and 1, and the fourth tick closes the connection.
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, stepBytes));
            *sent += stepBytes;
        });
        timer->start(intervalMs);
    }

    static QByteArray reason(int status) {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
        }
    }

    LoopbackHttpServer& owner_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

QString LoopbackRequest::queryValue(const QString& key) const {
    for (const auto& item : queryItems)
        if (item.first == key)
            return item.second;
    return {};
}

LoopbackHttpServer::LoopbackHttpServer() {
    thread_.setObjectName(QStringLiteral("LoopbackHttpServer"));
    thread_.start();
    // Made without a parent, since an object that has one cannot be moved to another thread.
    connections_ = new LoopbackConnections(*this);
    connections_->moveToThread(&thread_);
    // Waits until the server listens, so port_ is set before the constructor returns and is not
    // written again.
    QMetaObject::invokeMethod(
        connections_, [this] { port_ = connections_->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Sockets and timers must be deleted on the thread they live on, and while its event loop
    // still runs; quit() therefore comes after.
    QMetaObject::invokeMethod(
        connections_, [this] { delete connections_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString LoopbackHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void LoopbackHttpServer::route(const QString& pathPrefix, const LoopbackAnswer& answer) {
    QMutexLocker lock(&mutex_);
    // A prefix that is already known gets the new answer in place, so a test can change a route
    // between two requests.
    for (auto& entry : routes_) {
        if (entry.first == pathPrefix) {
            entry.second = answer;
            return;
        }
    }
    routes_.append({pathPrefix, answer});
}

void LoopbackHttpServer::route(const QString& pathPrefix, int status, const QByteArray& contentType,
                               const QByteArray& body) {
    LoopbackAnswer answer;
    answer.status = status;
    answer.contentType = contentType;
    answer.body = body;
    route(pathPrefix, answer);
}

QList<LoopbackRequest> LoopbackHttpServer::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

void LoopbackHttpServer::clearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

QString LoopbackHttpServer::refusingBaseUrl() {
    QTcpServer probe;
    // The system hands out a free port, and closing the probe leaves it without a listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

LoopbackAnswer LoopbackHttpServer::answerFor(const QString& path) const {
    QMutexLocker lock(&mutex_);
    const LoopbackAnswer* best = nullptr;
    // Starting at -1 lets a route with an empty prefix match, as a fallback for paths without a
    // longer one. Prefixes are compared as plain text: "/a" also matches "/abc", and "/a/b" wins
    // over "/a" for "/a/b/c".
    qsizetype bestLength = -1;
    for (const auto& entry : routes_) {
        if (path.startsWith(entry.first) && entry.first.size() > bestLength) {
            best = &entry.second;
            bestLength = entry.first.size();
        }
    }
    // best points into routes_, so the answer is copied out while the lock is still held.
    if (best)
        return *best;
    LoopbackAnswer notFound;
    notFound.status = 404;
    notFound.contentType = "text/plain";
    notFound.body = "Not Found";
    return notFound;
}

void LoopbackHttpServer::record(const LoopbackRequest& request) {
    QMutexLocker lock(&mutex_);
    requests_.append(request);
}
