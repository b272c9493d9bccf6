#pragma once

#include "report/ReportSource.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// What the user chose for a report: its title, which of the shown rows it takes, and whether
// the rows are grouped by the year of their end time with each year's total.
struct ReportOptions {
    enum class Period {
        Shown, // every row the list shows
        Year,  // the shown rows that ended in `year`
        Dates, // the shown rows that ended from `from` to `to`, both days included
    };
    static inline const QString kDefaultTitle = QStringLiteral("落札記録レポート");

    QString title = kDefaultTitle;
    Period period = Period::Shown;
    int year = 0;
    QDate from;
    QDate to;
    bool byYear = false;

    bool operator==(const ReportOptions&) const = default;

    // The title as printed: the default for one left empty.
    QString shownTitle() const;
    // The period as the first page names it, or empty for the shown rows.
    QString periodText() const;
};

// The rows of the source that the options' period takes, in the order shown (rows whose end
// time names no time are in no year or range). None when cancelled.
std::optional<ReportSource> rowsInPeriod(ReportSource source, const ReportOptions& options,
                                         const std::function<bool()>& cancelled = {});
