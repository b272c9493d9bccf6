/*
 * Adds up a column of stored amount texts on several threads. Each thread reads its range of rows
 * into a sum of its own, and the partial sums are added once all ranges are done. The totals are
 * integers, so the split does not change the result.
 */
#include "store/AmountColumn.h"

#include "store/DBRecord.h"
#include "store/ParallelRows.h"
#include "store/SettlementSum.h"

#include <QString>

std::optional<qint64> readAmountText(QByteArrayView text) {
    if (text.isEmpty())
        return std::nullopt;
    // Up to nine plain digits always fit and read the same by the full rules.
    if (text.size() <= 9) {
        qint64 value = 0;
        bool plain = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return value;
    }
    // Reached by longer texts and by short ones with another character, such as "-5".
    const std::optional<qint32> amount = SettlementSum::readAmount(QString::fromUtf8(text));
    if (!amount)
        return std::nullopt;
    return *amount;
}

void addAmount(AmountSum& sum, QByteArrayView text) {
    if (text.isEmpty())
        return;
    if (const std::optional<qint64> amount = readAmountText(text))
        sum.total += *amount;
    else
        ++sum.unreadable;
}

AmountSum sumAmounts(const std::vector<DBRecord>& rows, int column) {
    std::vector<AmountSum> parts(ParallelRows::threadsFor(rows.size()));
    ParallelRows::forEachPart(rows.size(), [&](size_t first, size_t last, unsigned part) {
        AmountSum sum;
        for (size_t i = first; i < last; ++i) {
            // The bound keeps the look-ahead inside this part's own rows.
            if (i + ParallelRows::kPrefetchAhead < last)
                rows[i + ParallelRows::kPrefetchAhead].prefetch();
            addAmount(sum, rows[i].utf8View(column));
        }
        // Each part writes only its own slot, so no lock is needed.
        parts[part] = sum;
    });
    AmountSum sum;
    for (const AmountSum& p : parts)
        sum += p;
    return sum;
}
