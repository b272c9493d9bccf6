/*
 * Gives a report's title and period as printed and cuts its rows down to that period. The period
 * becomes a half-open range of time keys, and the positions of the rows whose end time falls in it
 * become the source's new order. The row records are not copied.
 */
#include "report/ReportOptions.h"

#include "store/DBRecord.h"
#include "store/DbMNG.h"
#include "store/RecordTime.h"

QString ReportOptions::shownTitle() const {
    const QString t = title.simplified();
    return t.isEmpty() ? kDefaultTitle : t;
}

QString ReportOptions::periodText() const {
    switch (period) {
    case Period::Shown:
        return {};
    case Period::Year:
        return QStringLiteral("%1年").arg(year);
    case Period::Dates:
        return from.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" ～ ") +
               to.toString(QStringLiteral("yyyy/MM/dd"));
    }
    return {};
}

std::optional<ReportSource> rowsInPeriod(ReportSource source, const ReportOptions& options,
                                         const std::function<bool()>& cancelled) {
    if (options.period == ReportOptions::Period::Shown || !source.rows)
        return source;
    // Negative without such a column: the loop is then skipped and a chosen period keeps no rows.
    const int end = source.column(DbMNG::SQL_ENDTIME);
    // Keys of the first second of the first day and of the day after the last one.
    qint64 low = 0, high = 0;
    if (options.period == ReportOptions::Period::Year) {
        low = RecordTime::Wall{options.year, 1, 1, 0, 0, 0}.key();
        high = RecordTime::Wall{options.year + 1, 1, 1, 0, 0, 0}.key();
    } else {
        // With `to` 2024/12/31 this is 2025/01/01, so a row ending at 23:59 on the last day still
        // counts.
        const QDate after = options.to.addDays(1);
        low = RecordTime::Wall{options.from.year(), options.from.month(), options.from.day(), 0, 0, 0}.key();
        high = RecordTime::Wall{after.year(), after.month(), after.day(), 0, 0, 0}.key();
    }
    Permutation taken;
    const qsizetype count = source.rowCount();
    for (qsizetype i = 0; end >= 0 && i < count; ++i) {
        if (cancelled && i % 65536 == 0 && cancelled())
            return std::nullopt;
        const std::optional<qint64> key = RecordTime::keyOf(source.row(i).utf8View(end));
        // Positions are kept as indices into rows, not into the report: with order {7, 2}, i = 1
        // stores 2.
        if (key && *key >= low && *key < high)
            taken.push_back(source.order.empty() ? quint32(i) : source.order[size_t(i)]);
    }
    // An empty order would mean every row: a period without rows keeps none.
    if (taken.empty())
        source.rows = std::make_shared<const std::vector<DBRecord>>();
    source.order = std::move(taken);
    return source;
}
