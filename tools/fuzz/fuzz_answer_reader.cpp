// Feeds arbitrary bytes to the reader of the auction item service's answers, as a hostile or
// broken server could send them. Besides crashes and sanitizer findings, it stops on a result
// that breaks what the callers rely on.

#include "service/AuctionItemAnswer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    std::optional<Gavelord> record;
    QString problem;
    switch (AuctionItemAnswer::read(answer, record, &problem)) {
    case AuctionItemAnswer::Outcome::Read:
        // A record read is an auction item with its three image entries.
        if (!record || !record->getImageList() || !record->getAuctionID() ||
            record->getAuctionID()->trimmed().isEmpty())
            std::abort();
        break;
    case AuctionItemAnswer::Outcome::Unreadable:
    case AuctionItemAnswer::Outcome::NotAnItem:
        if (record || problem.isEmpty())
            std::abort();
        break;
    case AuctionItemAnswer::Outcome::Message:
        break;
    }

    if (const std::optional<QString> message = AuctionItemAnswer::errorMessage(answer)) {
        // One line of plain text, never empty and never longer than the bound.
        if (message->isEmpty() || message->size() > AuctionItemAnswer::MAX_MESSAGE_LENGTH ||
            message->contains(QLatin1Char('\n')) || message->contains(QLatin1Char('\r')))
            std::abort();
    }
    return 0;
}
