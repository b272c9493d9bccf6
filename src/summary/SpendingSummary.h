#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class DBRecord;

// What a set of won items cost, by month and year of their end time and by seller: the figures
// of the summary window, read from the rows of a search (総計 as the amount).
struct SpendingSummary {
    struct Bucket {
        QString label; // "2015/03" for a month, "2015" for a year, the seller's ID
        qsizetype count = 0;
        qint64 total = 0;

        bool operator==(const Bucket&) const = default;
    };

    // Every month from the first to the last one with an item, months without any included
    // (unless the span is implausibly long; then only months with items), oldest first.
    std::vector<Bucket> months;
    // Every year with an item, oldest first.
    std::vector<Bucket> years;
    // The sellers with the largest totals, at most topSellerCount, largest first (equal totals:
    // more items first, then by ID).
    std::vector<Bucket> topSellers;

    qsizetype rows = 0;
    qint64 total = 0;
    // Rows whose end time gives no month; they count in the totals but in no month or year.
    qsizetype undated = 0;
    // Non-empty totals that do not read as amounts; left out of every sum.
    qsizetype unreadable = 0;

    static constexpr int topSellerCount = 10;

    // Reads the rows' columns by their names (as the record table names them); a result without
    // an end time or seller column simply has no months or sellers.
    static SpendingSummary of(const QStringList& columnNames, const std::vector<DBRecord>& rows);
};
