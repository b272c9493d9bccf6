#pragma once

#include "store/Gavelord.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the item service's XML answer into a record.
class AuctionItemAnswer {
public:
    enum class Outcome {
        Read,       // the record is filled
        Message,    // the service reported an error; the record may be filled in part
        Unreadable, // not a well-formed document, one with a DTD or one nested deeper than
                    // MAX_DEPTH; the record stays none
        NotAnItem,  // a document, but no "Result" with an "AuctionID" in it; the record is none
    };

    // The deepest element nesting accepted. The service's answers go five levels deep; a
    // document far deeper is no answer of it, and the tree parser's time grows with the
    // square of the depth.
    static constexpr int MAX_DEPTH = 32;
    // The longest service error message passed on to the user, in characters.
    static constexpr int MAX_MESSAGE_LENGTH = 200;

    // Walks the answer by level below the document element; the last match of a name wins.
    // `record` is replaced by a new record once the document has been parsed. On Unreadable
    // and NotAnItem, `problem` tells why (position and parser message, nothing of the request).
    static Outcome read(const QByteArray& answer, std::optional<Gavelord>& record,
                        QString* problem = nullptr);

    // The text of an error document, "<Error><Message>text</Message>...</Error>", as one line
    // of plain text: blanks and line breaks run together, control characters dropped, cut to
    // MAX_MESSAGE_LENGTH. None for anything else.
    static std::optional<QString> errorMessage(const QByteArray& answer);

    // The characters before the last "."; a text without "." stays whole.
    static QString cutAtLastDot(const QString& text);
};
