/*
 * Reads rows through the order, or straight from the shared vector when the order is empty.
 */
#include "report/ReportSource.h"

#include "store/DBRecord.h"
#include "store/RecordColumns.h"

qsizetype ReportSource::rowCount() const {
    if (!rows)
        return 0;
    return order.empty() ? qsizetype(rows->size()) : qsizetype(order.size());
}

// Needs rows set and i below rowCount().
const DBRecord& ReportSource::row(qsizetype i) const {
    return (*rows)[order.empty() ? size_t(i) : size_t(order[size_t(i)])];
}

int ReportSource::column(const QString& name) const {
    return columnIndex(columnNames, name);
}
