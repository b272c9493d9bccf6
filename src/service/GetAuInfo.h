// GetAuInfo: the auction item service's client. The name stays: the windows and their tests use it.
#pragma once

#include "service/ServiceError.h"
#include "store/Gavelord.h"
#include "transfer/TransferLimits.h"

#include <QString>

#include <functional>
#include <optional>

// Fetches one auction's public data from the auction item service: one HTTP GET, its XML
// answer read into a new record. A client serves one request; make a new one for every fetch.
//
// getAuction blocks while the request runs, on a local event loop, so it can run on a worker
// thread that has no event loop of its own. The answer is held to TransferLimits::answer().
class GetAuInfo {
public:
    static inline const QString REQUEST_PATH = QStringLiteral("/AuctionWebService/V2/auctionItem");

    // Reads the base address and the application ID from the settings.
    GetAuInfo();
    GetAuInfo(const QString& baseUrl, const QString& appId);

    // True when a record was read. False for no auction ID (no request is made), for an answer
    // that reports an error ("Message"), for one that cannot be read or is no auction item
    // answer (both written to the trace), and when the fetch was cancelled. Throws ServiceError
    // when the exchange fails (an HTTP error status, a time-out, an answer over the size limit)
    // or the settings cannot make a request.
    bool getAuction(const std::optional<QString>& auctionID);

    // The record of the last answer read, or none.
    const std::optional<Gavelord>& getGavelord() const { return aRec; }

    // How the answer read by a getAuction that returned (did not throw) was taken.
    enum class AnswerKind {
        None,       // no request was made, or it was cancelled
        Item,       // an auction item answer: getGavelord() holds it
        Message,    // the service's error document with a successful status: serviceMessage()
        Unreadable, // the answer broke off, or is not readable XML
        NotAnItem,  // a document, but no auction item answer
    };
    AnswerKind answerKind() const { return answerKind_; }
    // The service's own text of a Message answer, one line.
    const QString& serviceMessage() const { return serviceMessage_; }

    // Asked now and then while the request runs; when it answers true the transfer stops and
    // getAuction returns false with wasCancelled() true.
    void setCancelCheck(std::function<bool()> check) { cancelCheck = std::move(check); }
    bool wasCancelled() const { return cancelled; }

    void setLimits(const TransferLimits& limits) { this->limits = limits; }
    // A request that transfers nothing for this long is abandoned as a time-out.
    void setTransferTimeout(int milliseconds) { limits.idleTimeoutMs = milliseconds; }

private:
    // The settings' problem, checked before any request.
    QString problem;
    QString appId;
    // The request address up to and including the auction ID's key.
    QString url;
    std::optional<Gavelord> aRec;
    AnswerKind answerKind_ = AnswerKind::None;
    QString serviceMessage_;
    TransferLimits limits = TransferLimits::answer();
    std::function<bool()> cancelCheck;
    bool cancelled = false;
};
