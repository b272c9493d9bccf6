/*
 * Makes one real request through GetAuInfo and turns whatever comes of it into a kind and a text
 * for the user. An exchange that failed arrives as a ServiceError and is sorted by its kind in the
 * catch block. A call that returned is sorted by the client's answerKind() after it. Nothing is
 * stored, and the settings are not changed.
 */
#include "service/ConnectionCheck.h"

#include "service/GetAuInfo.h"

#include <algorithm>

namespace {

// The service answered, but not with the auction: the ID or the auction is what to look at.
const QString kServiceRefused =
    QStringLiteral("サービスに接続できましたが、エラーが返されました。アプリケーションIDと"
                   "オークションIDを確認してください。\n");

} // namespace

ConnectionCheck::Result ConnectionCheck::run(const QString& baseUrl, const QString& appId,
                                             const QString& auctionID,
                                             const std::function<bool()>& cancelled) {
    GetAuInfo client(baseUrl, appId);
    TransferLimits limits = TransferLimits::answer();
    // The smaller limit wins: a 30000 ms default would drop to 15000, while one of 5000 would
    // stay.
    limits.idleTimeoutMs = std::min(limits.idleTimeoutMs, MAX_IDLE_MS);
    client.setLimits(limits);
    if (cancelled)
        client.setCancelCheck(cancelled);
    try {
        // The returned bool is ignored because false covers several outcomes; answerKind() tells
        // them apart below.
        client.getAuction(auctionID);
    } catch (const ServiceError& error) {
        switch (error.kind()) {
        case ServiceError::Kind::Settings:
            // The message already says what is wrong and where to set it, so no lead sentence goes
            // before it.
            return {Kind::Failed, error.message()};
        case ServiceError::Kind::NoAnswer:
            return {Kind::NoAnswer, QStringLiteral("サービスから応答がありません。接続先アドレスとネットワー"
                                                   "クの状態を確認してください。\n") +
                                        error.message()};
        case ServiceError::Kind::Tls:
            return {
                Kind::TlsFailure,
                QStringLiteral("安全な接続（TLS）を確立できませんでした。接続先アドレスが https で正しいか、"
                               "証明書と日時の設定を確認してください。\n") +
                    error.message()};
        case ServiceError::Kind::ErrorDocument:
            return {Kind::ErrorDocument, kServiceRefused + error.message()};
        case ServiceError::Kind::TooLarge:
            return {Kind::Unreadable,
                    QStringLiteral(
                        "応答が大きすぎるため読むのをやめました。接続先アドレスを確認してください。\n") +
                        error.message()};
        // Leaves the switch for the general text below, so that every path through the catch block
        // returns.
        case ServiceError::Kind::Failed:
            break;
        }
        return {
            Kind::Failed,
            QStringLiteral(
                "サービスに接続できませんでした。接続先アドレスとネットワークの状態を確認してください。\n") +
                error.message()};
    }

    switch (client.answerKind()) {
    case GetAuInfo::AnswerKind::Item: {
        const QString title =
            client.getGavelord() ? client.getGavelord()->getTitle().value_or(QString()) : QString();
        // Both texts go in with one arg call, so a "%1" or "%2" inside a title is not taken for a
        // placeholder.
        return {Kind::Answer,
                QStringLiteral("接続できました。サービスがオークション情報を返しました。\n%1: %2")
                    .arg(auctionID, title.left(80))};
    }
    case GetAuInfo::AnswerKind::Message:
        return {Kind::ErrorDocument, kServiceRefused + client.serviceMessage()};
    case GetAuInfo::AnswerKind::Unreadable:
    case GetAuInfo::AnswerKind::NotAnItem:
        return {Kind::Unreadable, QStringLiteral("応答はありましたが、オークション情報のサービスの応答として"
                                                 "読めませんでした。接続先アドレスを確認してください。")};
    case GetAuInfo::AnswerKind::None:
        break;
    }
    // An auction ID is always passed in here, so a kind of None can only come from a cancelled
    // request.
    return {Kind::Cancelled, QStringLiteral("接続テストを中止しました。")};
}
