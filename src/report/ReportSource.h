#pragma once

#include "store/RowOrder.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

class DBRecord;

// The rows a report lists, as the main window shows them: the search's rows (shared, never
// copied), the positions of the shown ones in the order shown, and what the first page names.
struct ReportSource {
    QString registerName;
    QDateTime madeAt;
    QStringList columnNames;
    std::shared_ptr<const std::vector<DBRecord>> rows;
    // Positions among rows in the order shown; empty: every row as read.
    Permutation order;

    qsizetype rowCount() const;
    // The row shown at position i of the report.
    const DBRecord& row(qsizetype i) const;
    // The column of that name among columnNames (in any case), or -1.
    int column(const QString& name) const;
};
