#pragma once

#include "Gavelord.h"
#include "ServiceError.h"

#include <QString>

#include <optional>

// Fetches one auction's public data from the auction item service: one HTTP GET, its XML
// answer read into a new record. A client serves one request; make a new one for every fetch.
//
// getAuction blocks while the request runs, on a local event loop, so it can run on a worker
// thread that has no event loop of its own.
class GetAuInfo {
public:
    static constexpr int DEFAULT_TRANSFER_TIMEOUT_MS = 60000;
    static inline const QString REQUEST_PATH = QStringLiteral("/AuctionWebService/V2/auctionItem");

    // Reads the base address and the application ID from the settings.
    GetAuInfo();
    GetAuInfo(const QString& baseUrl, const QString& appId);

    // True when a record was read. False for no auction ID (no request is made), for an answer
    // that reports an error ("Message"), and for an answer that cannot be read (written to the
    // trace). Throws ServiceError when the exchange fails or the settings cannot make a request.
    bool getAuction(const std::optional<QString>& auctionID);

    // The record of the last answer read, or none.
    const std::optional<Gavelord>& getGavelord() const { return aRec; }

    // A request that transfers nothing for this long is abandoned as a time-out.
    void setTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }

private:
    // The settings' problem, checked before any request.
    QString problem;
    QString appId;
    // The request address up to and including the auction ID's key.
    QString url;
    std::optional<Gavelord> aRec;
    int transferTimeoutMs = DEFAULT_TRANSFER_TIMEOUT_MS;
};
