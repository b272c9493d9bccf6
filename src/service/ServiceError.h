#pragma once

#include <QString>

#include <stdexcept>

// A failed exchange with the auction item service (no connection, unknown host, time-out, an
// HTTP error status), or settings that cannot make a request. The message is meant for the
// user and never holds the application ID or the request's query.
class ServiceError : public std::runtime_error {
public:
    enum class Kind {
        Settings,      // the settings cannot make a request; nothing was sent
        NoAnswer,      // the service stayed silent or too slow (a time-out)
        TooLarge,      // the answer passed its size limit
        Tls,           // no secure connection could be made
        ErrorDocument, // an HTTP error status with the service's error document
        Failed,        // anything else: no connection, unknown host, an error status alone
    };

    explicit ServiceError(const QString& message, Kind kind = Kind::Failed)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}

    QString message() const { return message_; }
    Kind kind() const { return kind_; }

private:
    QString message_;
    Kind kind_;
};
