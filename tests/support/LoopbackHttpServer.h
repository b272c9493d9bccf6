#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>

class LoopbackConnections;

// One request as it reached the server.
struct LoopbackRequest {
    QByteArray method;
    QString path;                              // decoded path, without the query
    QByteArray rawQuery;                       // the query exactly as sent, without "?"
    QList<QPair<QString, QString>> queryItems; // keys and values, percent-decoded
    QList<QPair<QByteArray, QByteArray>> headers;

    // The decoded value of the first item with that key, or a null string.
    QString queryValue(const QString& key) const;
};

// What the server sends for the paths of one route.
struct LoopbackAnswer {
    enum class Mode {
        Complete,     // status line, headers and the whole body, then the connection closes
        NeverAnswer,  // the request is read and the connection stays open without a word
        BreakOffBody, // the headers promise the whole body, half of it is sent, then the connection closes
        Trickle,      // the body in steps of trickleBytes, one step every trickleIntervalMs
        Endless,      // the body sent again and again, without a length, until the client goes away
    };

    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QByteArray location; // sent as the Location header when not empty
    Mode mode = Mode::Complete;
    // Without a Content-Length header the end of the connection ends the body.
    bool announceLength = true;
    int trickleBytes = 1;
    int trickleIntervalMs = 100;
};

// A small HTTP/1.1 server on 127.0.0.1 with a port of its own, answering on a thread of its own
// so that it serves while the test's thread is blocked in a request. Answers are chosen by the
// longest route that is a prefix of the request's path; a path without a route gets 404.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>", without a trailing "/".
    QString baseUrl() const;
    QString url(const QString& path) const { return baseUrl() + path; }

    void route(const QString& pathPrefix, const LoopbackAnswer& answer);
    void route(const QString& pathPrefix, int status, const QByteArray& contentType, const QByteArray& body);

    QList<LoopbackRequest> requests() const;
    void clearRequests();
    // Connections accepted and not yet closed, by either side.
    int openConnections() const { return openConnections_.loadRelaxed(); }

    // An address on 127.0.0.1 where nothing listens, so a connection is refused.
    static QString refusingBaseUrl();

private:
    friend class LoopbackConnections;
    LoopbackAnswer answerFor(const QString& path) const;
    void record(const LoopbackRequest& request);

    mutable QMutex mutex_;
    QList<QPair<QString, LoopbackAnswer>> routes_;
    QList<LoopbackRequest> requests_;
    QThread thread_;
    LoopbackConnections* connections_ = nullptr; // lives on thread_
    quint16 port_ = 0;
    QAtomicInt openConnections_;
};
