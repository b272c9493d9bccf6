#pragma once

#include "platform/BackgroundWorker.h"

#include <QDateTime>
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

// A value that the program would not have written so: a time or an amount as a spreadsheet
// may have rewritten it ("05/14/2023 12:00 AM", "1,000", full-width digits).
struct CsvUnusualValue {
    int line = 0;
    QString column;
    QString value;

    bool operator==(const CsvUnusualValue&) const = default;
};

// What reading a CSV file found, before anything is written. The rows themselves are not
// kept: the write reads the file again, which must not have changed in between.
struct CsvImportPlan {
    enum class Encoding { CodePage932, Utf8, Utf8WithBom };
    // The lists keep this many entries; the counts say how many there are in all.
    static constexpr qsizetype kListed = 20;

    QString csvPath;
    qint64 fileSize = 0;
    QDateTime fileModified;
    Encoding encoding = Encoding::CodePage932;
    QStringList unknownColumns; // the first names of the first line that are no column of the record table
    qsizetype unknownColumnCount = 0;
    QStringList missingColumns;    // columns of the record table the file lacks; stored as none
    std::vector<int> target;       // for each column of the file, the record table column it fills, or -1
    qsizetype progressColumns = 0; // columns of the purchase progress (CsvProgress), read apart
    qint64 rows = 0;               // importable lines
    QList<CsvRefusedLine> refused; // the first lines without an auction ID, malformed lines
    qint64 refusedCount = 0;
    QList<CsvUnusualValue> unusual; // the times and amounts not in the program's own form, of the first rows
    qint64 unusualRows = 0;         // rows that hold at least one such value
    qint64 alignableTimes = 0;      // start and end times in another form that name a time
    qint64 duplicates = 0;          // rows whose auction ID is stored already or comes earlier in the file
};

struct CsvImportCounts {
    qint64 added = 0;
    qint64 replaced = 0;
    qint64 skipped = 0;
    qint64 refused = 0;

    bool operator==(const CsvImportCounts&) const = default;
};

// Reads a CSV file into the register: the file the export writes, or one of the same columns
// from a spreadsheet. The first line names the columns (the record table's, in any order). The
// encoding is decided for the whole file: UTF-8 when all of it (after a byte-order mark, if
// any) is valid UTF-8, otherwise code page 932 when all of it is valid code page 932; a file
// that is neither is refused, naming the first line that does not read.
namespace CsvImport {
enum class Duplicates { Skip, Replace };
// Start and end times in another form than the program's: stored as they are, or as the program
// writes them ("yyyy/MM/dd HH:mm", the same time; a text that names no time stays as it is).
enum class Times { AsTheyAre, Aligned };

// Reads and checks the whole file in pieces and looks up which auction IDs the register holds;
// writes nothing. Progress in thousandths of the file; cancellable. ctx may be nullptr.
WorkResult read(const QString& csvPath, const QString& dbPath, WorkerContext* ctx, CsvImportPlan& plan);

// Reads the file of the plan again and stores its rows in one transaction, a row whose auction
// ID is stored already skipped or replacing the stored one. Progress in rows done;
// cancellable. Cancelled or failed, the register is left as it was. ctx may be nullptr.
WorkResult write(const QString& dbPath, const CsvImportPlan& plan, Duplicates duplicates, WorkerContext* ctx,
                 CsvImportCounts& counts, Times times = Times::AsTheyAre);
} // namespace CsvImport
