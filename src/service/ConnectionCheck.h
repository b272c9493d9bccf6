#pragma once

#include <QString>

#include <functional>

// One request to the service for one auction ID, to see whether the settings reach it, and a
// plain account of what came back. Blocks while the request runs (see GetAuInfo).
namespace ConnectionCheck {

enum class Kind {
    Answer,        // an auction item answer
    ErrorDocument, // the service answered with its error document
    NoAnswer,      // the service stayed silent (a time-out)
    TlsFailure,    // no secure connection could be made
    Unreadable,    // something answered, but not the service's kind of answer
    Failed,        // no connection: refused, unknown host, an error status alone, ...
    Cancelled,
};

struct Result {
    Kind kind = Kind::Failed;
    // For the user, in Japanese: what came back and what to do; a technical reason on a
    // second line at most. Never holds the application ID.
    QString text;
};

// The check waits at most this long for a silent service, less than a fetch does: the user
// is watching a button.
constexpr int MAX_IDLE_MS = 15 * 1000;

Result run(const QString& baseUrl, const QString& appId, const QString& auctionID,
           const std::function<bool()>& cancelled = {});

} // namespace ConnectionCheck
