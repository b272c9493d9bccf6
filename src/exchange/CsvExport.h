#pragma once

#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

class DBRecord;
class WorkerContext;

// Writes result rows as a CSV file in Shift_JIS (code page 932, no byte-order mark): the column
// names first, then one line per row; every field in double quotes, a double quote inside a
// field doubled, commas and line breaks inside kept; "\r\n" after every line.
//
// The file is written whole or not at all: the rows go to a temporary file that replaces the
// target only once it is complete, so a failed export leaves any earlier file as it was.
class CsvExport {
public:
    // Only these rows are written, in this order (positions in the row list, as the list shows
    // them: every row, or those a filter kept) instead of the list's own; a position outside
    // the rows is refused.
    void setRowOrder(std::vector<quint32> order) { order_ = std::move(order); }

    // Cells of each row from elsewhere (the purchase progress), after the row's own: their
    // names, and for a row its cells (UTF-8) in their order.
    using ExtraCells = std::function<QList<QByteArray>(const DBRecord& row)>;
    void setExtraColumns(const QStringList& names, ExtraCells cells) {
        extraNames_ = names;
        extraCells_ = std::move(cells);
    }

    // True when the file is complete; otherwise errorString() says why, or cancelled() is set.
    // With a context (background work) it reports the rows written so far and stops when asked.
    bool write(const QString& path, const QStringList& columnNames, const std::vector<DBRecord>& rows,
               int columnCount, WorkerContext* context = nullptr);

    const QString& errorString() const { return error_; }
    // True when the last write stopped because the context asked it to.
    bool cancelled() const { return cancelled_; }

private:
    std::optional<std::vector<quint32>> order_;
    QStringList extraNames_;
    ExtraCells extraCells_;
    QString error_;
    bool cancelled_ = false;
};
