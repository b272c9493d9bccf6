/*
 * Imports a CSV file in two passes joined by a CsvImportPlan: read() checks the file and fills the
 * plan, write() goes through the same file again and stores its rows. While read() parses the
 * records as raw bytes, a second thread tests the encoding of the whole file, so text is decoded
 * only after both have finished. write() first compares the file with the plan, then works through
 * one RowWriter whose commit comes last, so an earlier return commits nothing. In both passes
 * values[0] is the auction ID, the key by which duplicates are found.
 */
#include "exchange/CsvImport.h"

#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvEncodingScan.h"
#include "exchange/CsvLines.h"
#include "exchange/CsvProgress.h"
#include "exchange/CsvReader.h"
#include "exchange/CsvRowBatches.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"
#include "store/RecordTime.h"
#include "store/RowWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <future>
#include <optional>
#include <string>

namespace {
constexpr int kColumns = DbMNG::CULUM_MAX_NUM;
// The column of one of the two times, which 「日時を揃えて取り込む」 stores in the program's own form
// (looked up when used: the names are other statics).
int timeColumn(bool start) {
    static const int startColumn = columnIndex(RecordTable::columnNames(), RecordTable::STARTTIME);
    static const int endColumn = columnIndex(RecordTable::columnNames(), RecordTable::ENDTIME);
    return start ? startColumn : endColumn;
}
// write() looks for a stop request at the same step as it reports, so a cancel is noticed after at
// most this many rows.
constexpr int kRowsPerReport = 500;
constexpr int kRecordsPerCancelCheck = 256;

// Narrows the view without copying, so the result still points into the caller's bytes.
QByteArrayView trimmedAscii(QByteArrayView name) {
    while (!name.isEmpty() && (name.front() == ' ' || name.front() == '\t'))
        name = name.sliced(1);
    while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t'))
        name.chop(1);
    return name;
}

// For each column of the file, the record table column it fills, or -1.
std::vector<int> mapHeader(const std::vector<QByteArrayView>& names, CsvImportPlan& plan,
                           std::vector<QByteArray>& unknownNames) {
    // Exactly one entry is pushed per name, because CsvLines compares each row's field count with
    // the size of this list. If A and B are table columns 0 and 1, the header "B,x,A" gives {1,
    // -1, 0}.
    std::vector<int> target;
    std::array<bool, kColumns> seen{};
    for (const QByteArrayView name : names) {
        // A spreadsheet may have changed the case or added blanks around a name. The names are
        // ASCII: bytes of any other text match none of them.
        const int column = columnIndex(DbMNG::columnNames(), QString::fromLatin1(trimmedAscii(name)));
        if (column < 0 && CsvProgress::isProgressColumn(name)) {
            // Read by the progress' own pass, not into the record's row.
            target.push_back(-1);
            // Counted apart because these columns also hold -1 in the target; read() subtracts
            // them to get the number of unknown columns.
            ++plan.progressColumns;
            continue;
        }
        // The first column of a name fills the table column; a repeat is treated like an unknown
        // name. The test for a negative column must stay first, as it keeps -1 from being used as
        // an index.
        if (column < 0 || seen[size_t(column)]) {
            target.push_back(-1);
            if (qsizetype(unknownNames.size()) < CsvImportPlan::kListed)
                unknownNames.push_back(name.toByteArray());
            continue;
        }
        seen[size_t(column)] = true;
        target.push_back(column);
    }
    for (int i = 0; i < kColumns; ++i)
        if (!seen[size_t(i)])
            plan.missingColumns << DbMNG::columnNames().at(i);
    return target;
}

// Compares bytes instead of calling std::isdigit, which is undefined for the negative char values
// that non-ASCII bytes can have.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An amount or count as the program writes it: plain digits, a minus sign before them at most.
bool isPlainNumber(QByteArrayView v) {
    if (!v.isEmpty() && v.front() == '-')
        v = v.sliced(1);
    // A lone "-" is empty by now and fails. "-1200" passes, "1,200" and "+5" do not.
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isDigit);
}

// The columns of a row that hold a time or an amount the program would not have written so.
std::vector<int> unusualColumns(const CsvLine& row) {
    std::vector<int> columns;
    for (int c = 0; c < kColumns; ++c) {
        const QByteArrayView value = row.values[size_t(c)];
        // An empty value is never unusual; a column the file lacks arrives here as empty too.
        if (value.isEmpty())
            continue;
        switch (RecordColumns::all()[size_t(c)].kind) {
        case ColumnKind::Amount:
        case ColumnKind::Count:
            if (!isPlainNumber(value))
                columns.push_back(c);
            break;
        case ColumnKind::Time:
            if (!RecordTime::isProgramForm(value))
                columns.push_back(c);
            break;
        case ColumnKind::Text:
            break;
        }
    }
    return columns;
}

bool sameFile(const QString& path, const CsvImportPlan& plan) {
    const QFileInfo info(path);
    return info.size() == plan.fileSize && info.lastModified() == plan.fileModified;
}

// Counts the rows whose auction ID is stored already or repeats an earlier row.
WorkResult countDuplicates(const QString& dbPath, std::vector<std::string>& ids, CsvImportPlan& plan) {
    // std::unique drops only neighbouring equals, so the IDs must be sorted first. For A, B, A, A
    // two repeats are counted; if A is stored as well, the lookup of the remaining A and B adds
    // one, and all three rows of A count as duplicates.
    std::sort(ids.begin(), ids.end());
    const auto uniqueEnd = std::unique(ids.begin(), ids.end());
    plan.duplicates = qint64(ids.end() - uniqueEnd);
    ids.erase(uniqueEnd, ids.end());

    qint64 stored = 0;
    const WorkResult result = countStoredAuctionIds(dbPath, ids, stored);
    plan.duplicates += stored;
    return result;
}

} // namespace

namespace CsvImport {

WorkResult read(const QString& csvPath, const QString& dbPath, WorkerContext* ctx, CsvImportPlan& plan) {
    plan = CsvImportPlan();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    QFile file(csvPath);
    bool bom = false;
    if (WorkResult r = openCsvFile(file, bom); !r.isDone())
        return r;
    plan.csvPath = csvPath;
    // Size and time are noted before the records are read, so that write() can tell whether the
    // file has changed since.
    plan.fileSize = file.size();
    plan.fileModified = QFileInfo(csvPath).lastModified();

    // The encoding of the whole file is checked beside the reading of its records.
    const CodePage932Decoder cp932;
    // Set by this thread and read by the scan, hence atomic.
    std::atomic<bool> stopScan = false;
    const qint64 textStart = file.pos();
    // The scan holds references to locals of this function, so no return may leave while it still
    // runs. It starts at textStart, behind a byte-order mark if there was one.
    std::future<CsvEncodingScan> scanning = std::async(
        std::launch::async, [&] { return CsvEncodingScan::run(csvPath, textStart, cp932, stopScan); });
    // On every return this asks the scan to stop and waits for it. It is declared after the flag,
    // the future and the decoder, so it is destroyed before them. After get() the future is no
    // longer valid, and waiting on it would be undefined.
    struct StopScan {
        std::atomic<bool>& stop;
        std::future<CsvEncodingScan>& scanning;
        ~StopScan() {
            stop = true;
            if (scanning.valid())
                scanning.wait();
        }
    } stopOnReturn{stopScan, scanning};

    CsvReader reader(file);
    CsvRecord header;
    if (!reader.next(header) || header.isMalformed()) {
        // A failed read is told apart first, then a fatal record; what is left, an empty file for
        // example, has no usable header.
        if (!reader.readError().isEmpty())
            return WorkResult::error(QStringLiteral("ファイルを読めません（%1）。").arg(reader.readError()));
        if (header.fatal)
            return WorkResult::error(header.error + QStringLiteral("。"));
        return WorkResult::error(QStringLiteral("1行目に列の名前がありません。"));
    }
    // Kept as bytes, since the encoding is not known until the scan has ended.
    std::vector<QByteArray> unknownNames;
    plan.target = mapHeader(header.fields, plan, unknownNames);
    // Every -1 that is not a progress column is unknown: {0, -1, -1, 3} with one progress column
    // gives 1.
    plan.unknownColumnCount = std::count(plan.target.begin(), plan.target.end(), -1) - plan.progressColumns;
    // Any other column may be missing, but without the ID no row has a key.
    if (plan.missingColumns.contains(DbMNG::SQL_AUCTIONID))
        return WorkResult::error(QStringLiteral("1行目に%1の列がありません。").arg(DbMNG::SQL_AUCTIONID));

    struct RawUnusual {
        int line;
        int column;
        QByteArray value;
    };
    std::vector<RawUnusual> unusual;
    std::vector<std::string> ids;
    CsvLines lines(reader, plan.target);
    CsvLine line;
    // Starts at -1 so that 0 thousandths is reported too.
    int lastReport = -1;
    for (qint64 records = 0;; ++records) {
        // Refused lines count as records here, so a file full of them can still be cancelled.
        // Record 0 passes the test, which catches a request made before the loop.
        if (ctx && records % kRecordsPerCancelCheck == 0) {
            if (ctx->cancellationPending())
                return WorkResult::cancelled();
            // Position 5,000 of 20,000 bytes gives 250. The lower bound of 1 avoids a division by
            // zero.
            const int done = int(reader.position() * 1000 / std::max<qint64>(1, plan.fileSize));
            if (done != lastReport)
                ctx->reportProgress(lastReport = done);
        }
        lines.next(line);
        if (line.kind == CsvLine::Kind::End)
            break;
        // A fatal line ends the whole import, while a refused one is counted and passed over.
        if (line.kind == CsvLine::Kind::Fatal)
            return WorkResult::error(line.reason);
        if (line.kind == CsvLine::Kind::Refused) {
            if (plan.refused.size() < CsvImportPlan::kListed)
                plan.refused.append({line.line, line.reason});
            ++plan.refusedCount;
            continue;
        }
        ++plan.rows;
        // Copied because the views of a line last only until the next call of lines.next().
        ids.emplace_back(line.values[0].data(), size_t(line.values[0].size()));
        const std::vector<int> odd = unusualColumns(line);
        // Counts values, not rows: a row whose start and end times are both readable in another
        // form adds two.
        for (const int c : odd)
            if ((c == timeColumn(true) || c == timeColumn(false)) && RecordTime::read(line.values[size_t(c)]))
                ++plan.alignableTimes;
        // The increment runs for every odd row, so unusualRows stays exact after the list is full.
        // The limit is on rows, and a listed row gives all its odd values.
        if (!odd.empty() && ++plan.unusualRows <= CsvImportPlan::kListed)
            for (const int c : odd)
                unusual.push_back({line.line, c, line.values[size_t(c)].toByteArray()});
    }

    // The encoding of the whole file.
    const CsvEncodingScan scan = scanning.get();
    // A scan that could not read the file says nothing about its encoding, so its read error comes
    // before its findings.
    if (!scan.readError.isEmpty())
        return WorkResult::error(QStringLiteral("ファイルを読めません（%1）。").arg(scan.readError));
    if (scan.tooLongLine)
        return WorkResult::error(CsvReader::tooLong(*scan.tooLongLine) + QStringLiteral("。"));
    // UTF-8 is tried first, so a file valid in both encodings, such as one of plain ASCII, is
    // taken as UTF-8.
    if (!scan.utf8BadLine) {
        plan.encoding = bom ? CsvImportPlan::Encoding::Utf8WithBom : CsvImportPlan::Encoding::Utf8;
    } else if (!scan.cp932BadLine) {
        plan.encoding = CsvImportPlan::Encoding::CodePage932;
    } else if (!cp932.isValid()) {
        // Reached only when UTF-8 has failed, so UTF-8 files can be imported without the
        // converter.
        return WorkResult::error(
            QStringLiteral("この環境にはShift_JIS（コードページ932）からの変換機能がありません。"));
    } else {
        // The encoding that reads further is the one the file was most likely meant to be in.
        const int bad = std::max(*scan.utf8BadLine, *scan.cp932BadLine);
        return WorkResult::error(
            QStringLiteral("ファイルの文字コードがShift_JISでもUTF-8でもありません（%1行目に読めない文字が"
                           "あります）。\nShift_JISかUTF-8で保存し直してから取り込んでください。")
                .arg(bad));
    }

    const CsvTextDecoder decoder(plan.encoding);
    for (const QByteArray& name : unknownNames)
        plan.unknownColumns << decoder.text(name);
    for (const RawUnusual& u : unusual)
        plan.unusual.append({u.line, DbMNG::columnNames().at(u.column), decoder.text(u.value)});
    // The IDs must be UTF-8 before they are looked up. Those of a UTF-8 file already are.
    if (plan.encoding == CsvImportPlan::Encoding::CodePage932) {
        for (std::string& id : ids) {
            // ASCII bytes are the same in both encodings and need no conversion. The cast matters
            // where char is signed.
            if (std::all_of(id.begin(), id.end(), [](char c) { return uchar(c) < 0x80; }))
                continue;
            std::string utf8;
            decoder.appendUtf8(QByteArrayView(id.data(), qsizetype(id.size())), utf8);
            id = std::move(utf8);
        }
    }
    if (ctx && ctx->cancellationPending())
        return WorkResult::cancelled();
    // Sorts and shortens ids, so it has to be their last use.
    return countDuplicates(dbPath, ids, plan);
}

WorkResult write(const QString& dbPath, const CsvImportPlan& plan, Duplicates duplicates, WorkerContext* ctx,
                 CsvImportCounts& counts, Times times) {
    counts = CsvImportCounts();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    if (!QFileInfo(plan.csvPath).isFile())
        return WorkResult::error(QStringLiteral("CSVファイルが見つかりません。"));
    if (!sameFile(plan.csvPath, plan))
        return WorkResult::error(csvChangedMessage());

    RowWriter writer(dbPath, plan.rows);
    if (!writer.openError().isEmpty())
        return WorkResult::error(writer.openError());

    // Counted apart from the caller's counts, which stay zero unless the commit succeeds.
    CsvImportCounts done;
    const WorkResult result = [&]() -> WorkResult {
        // Without an ID that is stored already or comes twice, each row is tried as new; one
        // that the key refuses all the same (saved meanwhile) is then handled as stored.
        const bool lookUpEach = plan.duplicates > 0;

        CsvRowBatches batches(plan);
        qint64 rowIndex = 0;
        // The auction IDs whose rows the file gave, for their progress.
        std::set<std::string> written;
        // Without progress columns nobody reads the set, so it stays empty.
        const auto wrote = [&](QByteArrayView id) {
            if (plan.progressColumns > 0)
                written.emplace(id.data(), size_t(id.size()));
        };
        std::array<QByteArrayView, kColumns> values;
        // The start and end times of the row in the program's form, when they are aligned.
        std::array<QByteArray, 2> alignedTimes;
        // The batch has to outlive the views taken from it, which are refilled for each row.
        while (const std::unique_ptr<CsvRowBatch> batch = batches.next()) {
            done.refused += batch->refused;
            const size_t rows = batch->rows();
            for (size_t row = 0; row < rows; ++row) {
                // Tested at rows 500, 1000 and so on. Returning here skips the commit.
                if (ctx && ++rowIndex % kRowsPerReport == 0) {
                    if (ctx->cancellationPending())
                        return WorkResult::cancelled();
                    ctx->reportProgress(int(std::min<qint64>(rowIndex, INT_MAX)));
                }
                for (int i = 0; i < kColumns; ++i)
                    values[size_t(i)] = batch->value(row, i);
                if (times == Times::Aligned) {
                    for (size_t k = 0; k < 2; ++k) {
                        // A reference, so the assignment below changes the value that is stored.
                        QByteArrayView& v = values[size_t(timeColumn(k == 0))];
                        if (v.isEmpty() || RecordTime::isProgramForm(v))
                            continue;
                        if (const std::optional<RecordTime::Wall> t = RecordTime::read(v)) {
                            // The view needs bytes that live until the row is written. Each of the
                            // two times has its own slot, so the end time does not overwrite the
                            // start time.
                            alignedTimes[k] = t->programForm().toUtf8();
                            v = alignedTimes[k];
                        }
                    }
                }
                bool stored = false;
                if (lookUpEach) {
                    // No value means that the lookup failed, which is different from "not stored".
                    const std::optional<bool> found = writer.isStored(values[0]);
                    if (!found)
                        return WorkResult::error(writer.errorText());
                    stored = *found;
                } else {
                    const RowWriter::Outcome outcome = writer.insert(values);
                    if (outcome == RowWriter::Outcome::Written) {
                        ++done.added;
                        wrote(values[0]);
                        continue;
                    }
                    if (outcome == RowWriter::Outcome::Failed)
                        return WorkResult::error(writer.errorText());
                    stored = true;
                }
                // For IDs A, B, A with none stored before, Skip adds two rows and skips the last;
                // Replace adds two and replaces the first A with the last.
                if (stored && duplicates == Duplicates::Skip) {
                    ++done.skipped;
                    continue;
                }
                // After a lookup that found nothing, an insert refused by the key counts as a
                // failure too.
                const bool rowWritten =
                    stored ? writer.replace(values) : writer.insert(values) == RowWriter::Outcome::Written;
                if (!rowWritten)
                    return WorkResult::error(writer.errorText());
                ++(stored ? done.replaced : done.added);
                // Skipped rows do not get here, so their progress is not stored either.
                wrote(values[0]);
            }
        }
        // The loop ends the same way at the end of the file and on an error, so this must be asked
        // before the commit.
        if (const QString error = batches.error(); !error.isEmpty())
            return WorkResult::error(error);
        // Uses the writer's own connection and runs before the commit, so rows and progress are
        // stored together or not at all.
        if (plan.progressColumns > 0)
            if (const WorkResult progress =
                    CsvProgress::store(writer.connection(), plan, written, duplicates == Duplicates::Skip);
                !progress.isDone())
                return progress;
        // The last point at which a cancel still prevents the commit.
        if (ctx && ctx->cancellationPending())
            return WorkResult::cancelled();
        if (!writer.commit())
            return WorkResult::error(writer.errorText());
        return WorkResult::done();
    }();
    if (!result.isDone())
        return result;
    counts = done;
    return result;
}

} // namespace CsvImport
