#pragma once

#include "Gavelord.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the item service's XML answer into a record.
class AuctionItemAnswer {
public:
    enum class Outcome {
        Read,      // the record is filled
        Message,   // the service reported an error; the record may be filled in part
        Unreadable // not a well-formed document (or one with a DTD); the record stays none
    };

    // Walks the answer by level below the document element; the last match of a name wins.
    // `record` is replaced by a new record once the document has been parsed. On Unreadable,
    // `problem` tells why (position and parser message, nothing of the request).
    static Outcome read(const QByteArray& answer, std::optional<Gavelord>& record,
                        QString* problem = nullptr);

    // The characters before the last "."; a text without "." stays whole.
    static QString cutAtLastDot(const QString& text);
};
