#pragma once

#include "BackgroundWorker.h"
#include "DBRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A line of the file that is not imported, and why.
struct CsvRefusedLine {
    int line = 0;
    QString reason;

    bool operator==(const CsvRefusedLine&) const = default;
};

// What reading a CSV file found, before anything is written.
struct CsvImportPlan {
    enum class Encoding { CodePage932, Utf8, Utf8WithBom };

    Encoding encoding = Encoding::CodePage932;
    QStringList unknownColumns;    // names of the first line that are no column of the record table
    QStringList missingColumns;    // columns of the record table the file lacks; stored as none
    std::vector<DBRecord> rows;    // the 22 values of each importable line, in table order
    std::vector<int> rowLines;     // the line each row begins on
    QList<CsvRefusedLine> refused; // lines without an auction ID, malformed lines
    int duplicates = 0;            // rows whose auction ID is stored already or comes earlier in the file
};

struct CsvImportCounts {
    int added = 0;
    int replaced = 0;
    int skipped = 0;
    int refused = 0;

    bool operator==(const CsvImportCounts&) const = default;
};

// Reads a CSV file into the register: the file the export writes, or one of the same columns
// from a spreadsheet. The first line names the columns (the record table's, in any order); the
// text is UTF-8 when it begins with a byte-order mark or is valid UTF-8 throughout, otherwise
// code page 932.
namespace CsvImport {
enum class Duplicates { Skip, Replace };

// Reads and checks the whole file and looks up which auction IDs the register holds; writes
// nothing. Progress in thousandths of the file; cancellable. ctx may be nullptr.
WorkResult read(const QString& csvPath, const QString& dbPath, WorkerContext* ctx, CsvImportPlan& plan);

// Stores the plan's rows in one transaction, a row whose auction ID is stored already skipped
// or replacing the stored one. Progress in rows done; cancellable. Cancelled or failed, the
// register is left as it was. ctx may be nullptr.
WorkResult write(const QString& dbPath, const CsvImportPlan& plan, Duplicates duplicates, WorkerContext* ctx,
                 CsvImportCounts& counts);
} // namespace CsvImport
