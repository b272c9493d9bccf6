/*
 * Sums the amounts of a set of rows by month, by year and by seller for the spending summary. The
 * rows are split among threads, each adding into a share of its own, and the shares are then
 * merged on the calling thread. From the merged months come the month list and the years; the
 * sellers are ranked and cut to the top few. Months travel as one running number until monthLabel
 * turns them into text.
 */
#include "summary/SpendingSummary.h"

#include "store/AmountColumn.h"
#include "store/DBRecord.h"
#include "store/DbMNG.h"
#include "store/ParallelRows.h"
#include "store/RecordColumns.h"
#include "store/RecordTime.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace {

// Months listed one by one up to this span; beyond it a stray year (a typo such as "1015")
// would fill the chart with empty months.
constexpr int kMaxFilledMonths = 50 * 12;

// The month of an end time, in any form a time is stored in, as year * 12 + month - 1, or -1.
int monthOf(QByteArrayView t) {
    // Counting months from zero makes neighbours differ by 1 even across a year's end: 2024/03 is
    // 2024 * 12 + 2 = 24290, and 2024/12 (24299) is followed by 2025/01 (24300).
    const std::optional<RecordTime::Wall> w = RecordTime::read(t);
    return w ? w->year * 12 + w->month - 1 : -1;
}

// The inverse of monthOf: 24290 / 12 gives 2024 and 24290 % 12 + 1 gives 3, so the label is
// "2024/03".
QString monthLabel(int month) {
    return QStringLiteral("%1/%2")
        .arg(month / 12, 4, 10, QLatin1Char('0'))
        .arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
}

// The zero defaults matter: operator[] on the maps below creates a missing entry, which is then
// added to at once.
struct Sums {
    qsizetype count = 0;
    qint64 total = 0;
};

} // namespace

SpendingSummary SpendingSummary::of(const QStringList& columnNames, const std::vector<DBRecord>& rows) {
    SpendingSummary out;
    const int endColumn = columnIndex(columnNames, DbMNG::SQL_ENDTIME);
    const int totalColumn = columnIndex(columnNames, DbMNG::SQL_ORG_TOTALPRICE);
    const int sellerColumn = columnIndex(columnNames, DbMNG::SQL_ID);

    // Each thread sums its share of the rows; the shares are added up after.
    struct Share {
        // Ordered by month, as is the merged map, whose first and last keys give the span to list.
        std::map<int, Sums> months;
        // Keyed by views into the rows, which outlive this function.
        std::unordered_map<std::string_view, Sums> sellers;
        qint64 total = 0;
        qsizetype undated = 0;
        qsizetype unreadable = 0;
    };
    // One share for each possible part. A thread writes only to shares[part], so the summing needs
    // no lock.
    std::vector<Share> shares(ParallelRows::threadsFor(rows.size()));
    ParallelRows::forEachPart(rows.size(), [&](size_t first, size_t last, unsigned part) {
        Share& share = shares[part];
        for (size_t i = first; i < last; ++i) {
            if (i + ParallelRows::kPrefetchAhead < last)
                rows[i + ParallelRows::kPrefetchAhead].prefetch();
            const DBRecord& row = rows[i];
            qint64 amount = 0;
            if (totalColumn >= 0) {
                const QByteArrayView text = row.utf8View(totalColumn);
                // A text that cannot be read adds 0 and is counted as unreadable, but its row
                // still counts for its month and seller. An empty text is never counted as
                // unreadable.
                if (const std::optional<qint64> read = readAmountText(text))
                    amount = *read;
                else if (!text.isEmpty())
                    ++share.unreadable;
            }
            // Added before the date is looked at, so the total includes undated rows and can
            // differ from the sum of the months.
            share.total += amount;

            const int month = endColumn >= 0 ? monthOf(row.utf8View(endColumn)) : -1;
            if (month < 0) {
                ++share.undated;
            } else {
                Sums& m = share.months[month];
                ++m.count;
                m.total += amount;
            }
            if (sellerColumn >= 0) {
                const QByteArrayView seller = row.utf8View(sellerColumn);
                if (!seller.isEmpty()) {
                    Sums& s = share.sellers[std::string_view(seller.data(), size_t(seller.size()))];
                    ++s.count;
                    s.total += amount;
                }
            }
        }
    });

    out.rows = qsizetype(rows.size());
    std::map<int, Sums> months;
    std::unordered_map<std::string_view, Sums> sellers;
    for (Share& share : shares) {
        out.total += share.total;
        out.undated += share.undated;
        out.unreadable += share.unreadable;
        for (const auto& [m, sums] : share.months) {
            Sums& into = months[m];
            into.count += sums.count;
            into.total += sums.total;
        }
        // The first sellers found are taken over whole, which saves inserting them again. The
        // continue skips only the seller merge, so the totals and months must be merged above it.
        if (sellers.empty()) {
            sellers = std::move(share.sellers);
            continue;
        }
        for (const auto& [seller, sums] : share.sellers) {
            Sums& into = sellers[seller];
            into.count += sums.count;
            into.total += sums.total;
        }
    }

    if (!months.empty()) {
        const int first = months.begin()->first;
        const int last = months.rbegin()->first;
        // With 600 as the limit, 1975/01 to 2024/12 (a difference of 599) is listed in full, empty
        // months as zeros. One month more and only months that have rows are listed.
        if (last - first < kMaxFilledMonths) {
            for (int m = first; m <= last; ++m) {
                const auto it = months.find(m);
                out.months.push_back({monthLabel(m), it == months.end() ? 0 : it->second.count,
                                      it == months.end() ? 0 : it->second.total});
            }
        } else {
            for (const auto& [m, sums] : months)
                out.months.push_back({monthLabel(m), sums.count, sums.total});
        }
        std::map<int, Sums> years;
        for (const auto& [m, sums] : months) {
            // Years are summed from the months, so undated rows are missing here too. A year
            // without rows gets no entry.
            Sums& y = years[m / 12];
            y.count += sums.count;
            y.total += sums.total;
        }
        for (const auto& [y, sums] : years)
            out.years.push_back(
                {QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')), sums.count, sums.total});
    }

    std::vector<std::pair<std::string_view, Sums>> ranked(sellers.begin(), sellers.end());
    // Larger total first, then more rows, then the ID's byte order. IDs are unique as map keys, so
    // no two entries tie and the ranking does not depend on the hash map's order.
    const auto larger = [](const auto& a, const auto& b) {
        if (a.second.total != b.second.total)
            return a.second.total > b.second.total;
        if (a.second.count != b.second.count)
            return a.second.count > b.second.count;
        return a.first < b.first;
    };
    // Capped at the number of sellers, since partial_sort must not be given a middle beyond the
    // end. Only the first top entries are in order afterwards.
    const size_t top = std::min<size_t>(ranked.size(), topSellerCount);
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(top), ranked.end(), larger);
    for (size_t i = 0; i < top; ++i)
        out.topSellers.push_back(
            {QString::fromUtf8(ranked[i].first.data(), qsizetype(ranked[i].first.size())),
             ranked[i].second.count, ranked[i].second.total});
    return out;
}
