/*
 * Accepts local connections, gathers the bytes of each until the request head is complete, and
 * sends back one answer before closing. Partial heads are kept per socket in pending_, because a
 * head may arrive over several reads. Control runs from accept through readFrom to the catalog and
 * ends in respond; all of it is driven by signals, so an event loop has to be running.
 */
#include "SampleHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrl>

namespace {

// A request head larger than this is refused rather than buffered without end.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;

// A status without a case here goes out with the phrase "Error".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

} // namespace

SampleHttpServer::SampleHttpServer(SampleCatalog& catalog, QObject* parent)
    : QObject(parent), catalog_(catalog), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &SampleHttpServer::accept);
}

bool SampleHttpServer::listen(quint16 port, QString* error) {
    if (server_.listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

void SampleHttpServer::accept() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Drops a head that was never completed. The socket is emitting this signal, so its
        // deletion is left to the event loop.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void SampleHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // Searches everything gathered so far, so an end mark split between two reads is still found.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxHeadBytes)
            respond(socket, {431, "text/plain; charset=utf-8", "Request Header Fields Too Large\n"});
        return;
    }
    // "GET /images/a.jpg HTTP/1.1" gives three parts. They are copies, which matters because
    // buffer refers to the entry removed next.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    pending_.remove(socket);
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        respond(socket, {400, "text/plain; charset=utf-8", "Bad Request\n"});
        return;
    }

    const QByteArray& target = requestLine[1];
    const qsizetype mark = target.indexOf('?');
    // The target is split before decoding, so an encoded question mark stays part of the path. The
    // query's values are decoded later, when each is looked up.
    const QString path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
    const SampleAnswer answer = catalog_.answer(requestLine[0], path, query);

    // The application ID is the caller's secret: the log names the auction only.
    QTextStream out(stdout);
    out << requestLine[0] << ' ' << path;
    if (query.hasQueryItem(QStringLiteral("auctionID")))
        out << " auctionID=" << query.queryItemValue(QStringLiteral("auctionID"), QUrl::FullyDecoded);
    out << " -> " << answer.status << Qt::endl;
    respond(socket, answer);
}

// Both writes are only queued; disconnectFromHost closes the connection once they have been sent.
void SampleHttpServer::respond(QTcpSocket* socket, const SampleAnswer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(answer.body);
    socket->disconnectFromHost();
}
