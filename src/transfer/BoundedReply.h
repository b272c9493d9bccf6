#pragma once

#include "transfer/TransferLimits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// One HTTP GET held to its limits while the data arrive: a Content-Length over the maximum
// refuses the body at once, the bytes are counted as they are read and the transfer stops as
// soon as they pass it, and the idle time-out and the deadline of the whole transfer stop a
// server that is silent or slow. The body is kept here; the reply is deleted with this object.
//
// Lives on the thread that starts it; finished() comes once, on that thread.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Complete,    // the whole body arrived with a successful status
        TooLarge,    // the body is longer than the maximum
        IdleTimeout, // nothing arrived for the idle time-out
        Deadline,    // the whole transfer took longer than its deadline
        Cancelled,   // cancel() was called
        Failed,      // the network layer reports an error, an HTTP error status among them: the
                     // status, errorString() and what arrived of the body tell more
    };

    BoundedReply(QNetworkAccessManager& network, const QUrl& address, const TransferLimits& limits,
                 QObject* parent = nullptr);
    ~BoundedReply() override;

    // Stops the transfer; finished() follows unless it has come already.
    void cancel();

    Outcome outcome() const { return outcome_; }
    bool isFinished() const { return outcome_ != Outcome::Running; }
    const QByteArray& body() const { return body_; }
    const TransferLimits& limits() const { return limits_; }
    // The HTTP status, 0 when none arrived.
    int httpStatus() const;
    QString httpReason() const;
    // The network layer's text for Failed; it may quote the address.
    QString errorString() const;
    // Failed because no secure connection could be made (the TLS handshake failed: a
    // certificate refused, or the other side speaks no TLS).
    bool tlsFailed() const;

    // For the user, why a transfer stopped at a limit (IdleTimeout, Deadline, TooLarge); empty
    // for the other outcomes.
    QString stopReason() const;

    // Amounts for the messages about a limit: "60 秒", "4 MB".
    static QString secondsText(int milliseconds);
    static QString sizeText(qint64 bytes);

signals:
    void finished();

private:
    void readArrived();
    void headersArrived();
    void replyFinished();
    void stop(Outcome outcome);

    TransferLimits limits_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer deadline_;
    Outcome outcome_ = Outcome::Running;
};
