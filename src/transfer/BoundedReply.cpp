/*
 * Downloads one address into memory under three limits: size, idle time and total time. The
 * constructor starts the request; from then on the reply's signals and the deadline timer drive
 * the object. Whichever ending comes first, in replyFinished or stop, sets the outcome, and later
 * events see that and return. Both endings announce themselves through a queued finished signal,
 * so it arrives only after control is back in the event loop.
 */
#include "transfer/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// What the network layer may hold unread; beyond it, it stops reading the socket until this
// side has caught up, so the count below sees the data in small steps.
constexpr qint64 kReadBufferBytes = 256 * 1024;

} // namespace

BoundedReply::BoundedReply(QNetworkAccessManager& network, const QUrl& address, const TransferLimits& limits,
                           QObject* parent)
    : QObject(parent), limits_(limits) {
    QNetworkRequest request(address);
    request.setTransferTimeout(limits.idleTimeoutMs);
    QNetworkReply* reply = network.get(request);
    reply_ = reply;
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::headersArrived);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::readArrived);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::replyFinished);

    // Runs from the start of the request and is not restarted by arriving data, so a server that
    // trickles bytes and never trips the idle time-out still ends here.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { stop(Outcome::Deadline); });
    deadline_.start(limits.deadlineMs);
}

BoundedReply::~BoundedReply() {
    if (QNetworkReply* reply = reply_) {
        // Disconnected first, because abort() makes the reply emit finished, which would call back
        // into this half-destroyed object.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void BoundedReply::cancel() {
    stop(Outcome::Cancelled);
}

// 0 also when no status line has been received.
int BoundedReply::httpStatus() const {
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QString BoundedReply::httpReason() const {
    return reply_ ? reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() : QString();
}

QString BoundedReply::errorString() const {
    return reply_ ? reply_->errorString() : QString();
}

bool BoundedReply::tlsFailed() const {
    return outcome_ == Outcome::Failed && reply_ && reply_->error() == QNetworkReply::SslHandshakeFailedError;
}

void BoundedReply::headersArrived() {
    if (!reply_ || isFinished())
        return;
    // An announced length over the limit ends the transfer before the body is read. The header may
    // be absent, so readArrived counts the real bytes as well.
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBytes)
        stop(Outcome::TooLarge);
}

void BoundedReply::readArrived() {
    if (!reply_ || isFinished())
        return;
    const qint64 available = reply_->bytesAvailable();
    if (available <= 0)
        return;
    // Checked before the bytes are taken over, so body_ never grows past maxBytes; a body of
    // exactly that size is accepted.
    if (body_.size() + available > limits_.maxBytes) {
        stop(Outcome::TooLarge);
        return;
    }
    body_ += reply_->read(available);
}

void BoundedReply::replyFinished() {
    if (!reply_ || isFinished())
        return;
    // Fetches what is still buffered. This can exceed the size limit and stop the transfer, hence
    // the second check, without which TooLarge would be overwritten by Complete.
    readArrived();
    if (isFinished())
        return;
    deadline_.stop();
    switch (reply_->error()) {
    case QNetworkReply::NoError:
        outcome_ = Outcome::Complete;
        break;
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Nothing but the idle time-out of the request cancels it behind this object's back.
        outcome_ = Outcome::IdleTimeout;
        break;
    default:
        outcome_ = Outcome::Failed;
        break;
    }
    QMetaObject::invokeMethod(this, &BoundedReply::finished, Qt::QueuedConnection);
}

void BoundedReply::stop(Outcome outcome) {
    if (isFinished())
        return;
    outcome_ = outcome;
    deadline_.stop();
    // Only an oversized body is dropped; after a cancel or a deadline the part received so far
    // stays.
    if (outcome == Outcome::TooLarge)
        body_.clear();
    if (QNetworkReply* reply = reply_) {
        // Without this, abort() would run replyFinished from inside this call.
        reply->disconnect(this);
        reply->abort();
    }
    // Queued, so a handler may delete this object whatever signal of the reply is running now.
    QMetaObject::invokeMethod(this, &BoundedReply::finished, Qt::QueuedConnection);
}

QString BoundedReply::stopReason() const {
    switch (outcome_) {
    case Outcome::IdleTimeout:
        return QStringLiteral("サーバーが応答しません（%1でタイムアウトしました）")
            .arg(secondsText(limits_.idleTimeoutMs));
    case Outcome::Deadline:
        return QStringLiteral("サーバーの応答が終わりません（%1でタイムアウトしました）")
            .arg(secondsText(limits_.deadlineMs));
    case Outcome::TooLarge:
        return QStringLiteral("サーバーの応答が大きすぎます（上限 %1）").arg(sizeText(limits_.maxBytes));
    // The other outcomes have no text here; for a failed transfer errorString() gives the network
    // layer's reason.
    default:
        return QString();
    }
}

QString BoundedReply::secondsText(int milliseconds) {
    return QString::number(milliseconds / 1000.0) + QStringLiteral(" 秒");
}

QString BoundedReply::sizeText(qint64 bytes) {
    // One decimal appears only when the size is no whole multiple of the unit: 2097152 gives "2
    // MB", 1572864 gives "1.5 MB".
    if (bytes >= 1024 * 1024)
        return QString::number(bytes / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1) +
               QStringLiteral(" MB");
    if (bytes >= 1024)
        return QString::number(bytes / 1024.0, 'f', bytes % 1024 == 0 ? 0 : 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" バイト");
}
