#include "GetAuInfo.h"

#include "AuctionItemAnswer.h"
#include "Settings.h"
#include "Trace.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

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
        throw ServiceError(problem);

    // Every character outside the unreserved set is escaped, so the ID stays one query value.
    const QUrl requestUrl =
        QUrl::fromEncoded(url.toUtf8() + QUrl::toPercentEncoding(*auctionID), QUrl::StrictMode);

    QNetworkAccessManager manager;
    QNetworkRequest request(requestUrl);
    request.setTransferTimeout(transferTimeoutMs);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (reply->error() != QNetworkReply::NoError) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Only a successful status means an answer was on its way; an error or a redirect that
        // could not be followed is a failed exchange.
        const bool answerStarted = status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                              reply->error() == QNetworkReply::TimeoutError;
        // The HTTP layer reports its own transfer time-out as a cancel; nothing else cancels here.
        const QString message = timedOut
                                    ? QStringLiteral("サーバーが応答しません（%1 秒でタイムアウトしました）")
                                          .arg(QString::number(transferTimeoutMs / 1000.0))
                                    : redacted(reply->errorString(), requestUrl, appId);
        if (answerStarted && !timedOut) {
            // The service answered, but the answer broke off while it was being read.
            traceLine(QStringLiteral("auction item answer could not be read: ") + message);
            return false;
        }
        throw ServiceError(message);
    }

    QString parseProblem;
    switch (AuctionItemAnswer::read(reply->readAll(), aRec, &parseProblem)) {
    case AuctionItemAnswer::Outcome::Read:
        return true;
    case AuctionItemAnswer::Outcome::Message:
        return false;
    case AuctionItemAnswer::Outcome::Unreadable:
        traceLine(QStringLiteral("auction item answer is not readable XML: ") + parseProblem);
        return false;
    }
    return false;
}
