#pragma once

#include <QString>

#include <stdexcept>

// A failed exchange with the auction item service (no connection, unknown host, time-out, an
// HTTP error status), or settings that cannot make a request. The message is meant for the
// user and never holds the application ID or the request's query.
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    QString message() const { return message_; }

private:
    QString message_;
};
