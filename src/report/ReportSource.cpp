/*
 * Maps positions in the report to rows, through the order if there is one.
 */
#include "report/ReportSource.h"

#include "store/DBRecord.h"

qsizetype ReportSource::rowCount() const {
    if (!rows)
        return 0;
    return order.empty() ? qsizetype(rows->size()) : qsizetype(order.size());
}

// Nothing is checked here: rows must be set and i below rowCount().
const DBRecord& ReportSource::row(qsizetype i) const {
    return (*rows)[order.empty() ? size_t(i) : size_t(order[size_t(i)])];
}

int ReportSource::column(const QString& name) const {
    for (int i = 0; i < columnNames.size(); ++i)
        if (columnNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
