#pragma once

#include <QByteArrayView>

#include <optional>
#include <vector>

class DBRecord;

// An amount stored as UTF-8 text, read as SettlementSum::readAmount reads it (plain digits on
// a fast path); none for an empty or unreadable text.
std::optional<qint64> readAmountText(QByteArrayView text);

// The sum of one column's amounts over a result.
struct AmountSum {
    qint64 total = 0;
    // Non-empty values that do not read as amounts; they are left out of the total.
    qsizetype unreadable = 0;

    bool operator==(const AmountSum&) const = default;
    // Adds the sum of other rows.
    AmountSum& operator+=(const AmountSum& other) {
        total += other.total;
        unreadable += other.unreadable;
        return *this;
    }
};

// Adds one stored value to the sum: its amount, or one more unreadable value; an empty text adds
// nothing.
void addAmount(AmountSum& sum, QByteArrayView text);

AmountSum sumAmounts(const std::vector<DBRecord>& rows, int column);
