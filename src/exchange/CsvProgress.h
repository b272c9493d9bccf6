#pragma once

#include "exchange/CsvImport.h"
#include "store/PurchaseProgress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <optional>
#include <set>
#include <string>

class SqliteConnection;

// The purchase progress in a CSV file: ten columns after the record table's, the step by its
// name (未入金 …), the days as "yyyy/MM/dd", the company, the number and the note as typed. A row
// without progress leaves them all empty. The import reads them back where the first line
// names them.
namespace CsvProgress {

// The columns' names, in the order they are written.
const QStringList& columnNames();
// Whether a name of a file's first line is one of them (blanks around it and case aside).
bool isProgressColumn(QByteArrayView name);

// The cells of a row's progress, UTF-8, in column order.
QList<QByteArray> cells(const std::optional<PurchaseProgress>& progress);
// The progress the cells of a row hold (by column order; missing ones empty); none when the step
// is empty or no step's name.
std::optional<PurchaseProgress> progressOf(const QStringList& cells);

// Reads the file of the plan again and stores the progress of each row it imported, in the
// transaction open on the connection: a row without progress in the file has none afterwards.
// written: the auction IDs (UTF-8) whose rows the file gave; the others keep their progress. Of
// lines of one auction ID the first gives the progress when firstWins (the later rows were
// skipped), else the last. A file without the columns stores nothing.
WorkResult store(const SqliteConnection& db, const CsvImportPlan& plan, const std::set<std::string>& written,
                 bool firstWins);

} // namespace CsvProgress
