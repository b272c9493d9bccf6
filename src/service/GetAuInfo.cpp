#include "service/GetAuInfo.h"

#include "platform/Trace.h"
#include "service/AuctionItemAnswer.h"
#include "settings/Settings.h"
#include "transfer/BoundedReply.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kCancelPollMs = 50;

// The HTTP layer's texts may quote the request address, and with it the application ID: every
// form of the address is cut back to its path, and any other trace of the ID is masked.
QString redacted(QString text, const QUrl& requestUrl, const QString& appId) {
    const QUrl withoutQuery = requestUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QString replacement = withoutQuery.toString();
    for (const QString& form :
         {QString::fromLatin1(requestUrl.toEncoded()), requestUrl.toString(), requestUrl.toDisplayString(),
          QUrl::fromPercentEncoding(requestUrl.toEncoded())})
        if (!form.isEmpty())
            text.replace(form, replacement);
    if (!appId.isEmpty())
        text.replace(appId, QStringLiteral("***"));
    return text;
}

} // namespace

GetAuInfo::GetAuInfo() : GetAuInfo(Settings::serviceBaseUrl(), Settings::appId()) {}

GetAuInfo::GetAuInfo(const QString& baseUrl, const QString& appId)
    : problem(Settings::serviceProblem(baseUrl, appId)), appId(appId) {
    // The base address in its encoded form, so that a host or path outside ASCII survives.
    QString base = QString::fromLatin1(QUrl(baseUrl.trimmed()).toEncoded());
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url = base + REQUEST_PATH + QStringLiteral("?appid=") + appId + QStringLiteral("&auctionID=");
}

bool GetAuInfo::getAuction(const std::optional<QString>& auctionID) {
    if (!auctionID)
        return false;
    if (!problem.isEmpty())
        throw ServiceError(problem, ServiceError::Kind::Settings);

    // Every character outside the unreserved set is escaped, so the ID stays one query value.
    const QUrl requestUrl =
        QUrl::fromEncoded(url.toUtf8() + QUrl::toPercentEncoding(*auctionID), QUrl::StrictMode);

    QNetworkAccessManager manager;
    BoundedReply reply(manager, requestUrl, limits);
    QEventLoop loop;
    QObject::connect(&reply, &BoundedReply::finished, &loop, &QEventLoop::quit);
    // The worker's cancellation is a flag; it is looked at a few times a second.
    QTimer cancelPoll;
    if (cancelCheck) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &reply, [this, &reply] {
            if (cancelCheck())
                reply.cancel();
        });
        cancelPoll.start(kCancelPollMs);
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    cancelPoll.stop();

    switch (reply.outcome()) {
    case BoundedReply::Outcome::Complete:
        break;
    case BoundedReply::Outcome::Cancelled:
        cancelled = true;
        return false;
    case BoundedReply::Outcome::IdleTimeout:
    case BoundedReply::Outcome::Deadline:
        throw ServiceError(reply.stopReason(), ServiceError::Kind::NoAnswer);
    case BoundedReply::Outcome::TooLarge:
        throw ServiceError(reply.stopReason(), ServiceError::Kind::TooLarge);
    case BoundedReply::Outcome::Running:
    case BoundedReply::Outcome::Failed: {
        const int status = reply.httpStatus();
        // Only a successful status means an answer was on its way; an error or a redirect that
        // could not be followed is a failed exchange.
        if (status >= 200 && status < 300) {
            // The service answered, but the answer broke off while it was being read.
            traceLine(QStringLiteral("auction item answer could not be read: ") +
                      redacted(reply.errorString(), requestUrl, appId));
            answerKind_ = AnswerKind::Unreadable;
            return false;
        }
        // The service names its reason (a bad application ID, a closed auction) in an error
        // document; the status goes with it.
        if (status >= 400)
            if (const std::optional<QString> reason = AuctionItemAnswer::errorMessage(reply.body()))
                throw ServiceError(
                    QStringLiteral("サービスがエラーを返しました（HTTP %1 %2）: %3")
                        .arg(status)
                        .arg(reply.httpReason().left(64).simplified(), redacted(*reason, requestUrl, appId)),
                    ServiceError::Kind::ErrorDocument);
        throw ServiceError(redacted(reply.errorString(), requestUrl, appId),
                           reply.tlsFailed() ? ServiceError::Kind::Tls : ServiceError::Kind::Failed);
    }
    }

    QString parseProblem;
    switch (AuctionItemAnswer::read(reply.body(), aRec, &parseProblem)) {
    case AuctionItemAnswer::Outcome::Read:
        answerKind_ = AnswerKind::Item;
        return true;
    case AuctionItemAnswer::Outcome::Message:
        answerKind_ = AnswerKind::Message;
        serviceMessage_ =
            redacted(AuctionItemAnswer::errorMessage(reply.body()).value_or(QString()), requestUrl, appId);
        return false;
    case AuctionItemAnswer::Outcome::Unreadable:
        traceLine(QStringLiteral("auction item answer is not readable XML: ") + parseProblem);
        answerKind_ = AnswerKind::Unreadable;
        return false;
    case AuctionItemAnswer::Outcome::NotAnItem:
        traceLine(QStringLiteral("answer is no auction item answer: ") + parseProblem);
        answerKind_ = AnswerKind::NotAnItem;
        return false;
    }
    return false;
}
