// Feeds arbitrary text to the reader of the settlement amounts: the input, read as UTF-8, is
// split at line breaks into the price, the fee and the shipping. Besides crashes and sanitizer
// findings, it stops when the total disagrees with the amounts read one by one.

#include "store/SettlementSum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList fields = text.split(QLatin1Char('\n'));
    const QString price = fields.value(0);
    const QString fee = fields.value(1);
    const QString shipping = fields.value(2);

    qint64 expected = 0;
    bool readable = true;
    for (const QString& field : {price, fee, shipping}) {
        if (field.isEmpty())
            continue;
        const std::optional<qint32> amount = SettlementSum::readAmount(field);
        if (amount)
            expected += *amount;
        else
            readable = false;
    }

    const std::optional<QString> total = SettlementSum::total(price, fee, shipping);
    if (total.has_value() != readable)
        std::abort();
    if (total && *total != QString::number(expected))
        std::abort();
    return 0;
}
