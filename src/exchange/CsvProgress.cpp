/*
 * Carries the purchase progress of a record through a CSV file as columns of its own. cells() and
 * progressOf() convert in opposite directions and share one column order, that of columnNames().
 * store() makes a separate pass over the plan's file and writes the progress of the IDs it is
 * given. It works on the caller's connection and leaves the commit to the caller.
 */
#include "exchange/CsvProgress.h"

#include "exchange/CsvLines.h"
#include "store/ProgressTable.h"
#include "store/RecordColumns.h"
#include "store/SqliteHandle.h"

#include <QFile>

namespace CsvProgress {

namespace {
// These positions must match the order in columnNames(). With the five dates named there, kDue is
// 6 and kCount is 10; another step would move everything after the dates and need its name in the
// same place.
constexpr int kStep = 0;
constexpr int kFirstDate = 1;
constexpr int kDue = kFirstDate + kProgressStepCount;
constexpr int kCarrier = kDue + 1;
constexpr int kTracking = kCarrier + 1;
constexpr int kNote = kTracking + 1;
constexpr int kCount = kNote + 1;

QByteArray dateCell(const QDate& date) {
    // An invalid date becomes an empty cell, which dateOf() turns back into an invalid date.
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")).toUtf8() : QByteArray();
}

QDate dateOf(const QString& text) {
    const QString t = text.trimmed();
    // "2027/01/03" is read here and "2027-01-03" by the next attempt. Text that fits no form gives
    // an invalid date, not an error.
    QDate date = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        // A spreadsheet may drop the leading zeros: "2027/1/3".
        date = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    return date;
}

// The progress column a file's column of that name holds (blanks around it and its case do not
// matter), or -1.
int progressColumnOf(QByteArrayView name) {
    return columnIndex(columnNames(), QString::fromLatin1(name.toByteArray().trimmed()));
}
} // namespace

const QStringList& columnNames() {
    static const QStringList names = {
        QStringLiteral("PROGRESS_STEP"),         QStringLiteral("PROGRESS_UNPAIDDATE"),
        QStringLiteral("PROGRESS_PAIDDATE"),     QStringLiteral("PROGRESS_SHIPPEDDATE"),
        QStringLiteral("PROGRESS_RECEIVEDDATE"), QStringLiteral("PROGRESS_RATEDDATE"),
        QStringLiteral("PROGRESS_DUEDATE"),      QStringLiteral("PROGRESS_CARRIER"),
        QStringLiteral("PROGRESS_TRACKING"),     QStringLiteral("PROGRESS_NOTE")};
    return names;
}

bool isProgressColumn(QByteArrayView name) {
    return progressColumnOf(name) >= 0;
}

QList<QByteArray> cells(const std::optional<PurchaseProgress>& progress) {
    // Starts with all cells empty, so a record without progress still fills its columns and the
    // line keeps its width.
    QList<QByteArray> out(kCount);
    if (!progress)
        return out;
    out[kStep] = progressStepName(progress->step).toUtf8();
    for (int i = 0; i < kProgressStepCount; ++i)
        out[kFirstDate + i] = dateCell(progress->dates[size_t(i)]);
    out[kDue] = dateCell(progress->dueDate);
    out[kCarrier] = progress->carrier.toUtf8();
    out[kTracking] = progress->trackingNumber.toUtf8();
    out[kNote] = progress->note.toUtf8();
    return out;
}

std::optional<PurchaseProgress> progressOf(const QStringList& in) {
    // A list that is too short reads as empty cells.
    const auto cell = [&in](int i) { return i < in.size() ? in.at(i) : QString(); };
    // The step decides: without a known step name there is no progress, whatever the other cells
    // hold.
    const std::optional<ProgressStep> step = progressStepOfName(cell(kStep));
    if (!step)
        return std::nullopt;
    PurchaseProgress p;
    p.step = *step;
    for (int i = 0; i < kProgressStepCount; ++i)
        p.dates[size_t(i)] = dateOf(cell(kFirstDate + i));
    p.dueDate = dateOf(cell(kDue));
    p.carrier = cell(kCarrier).trimmed();
    p.trackingNumber = cell(kTracking).trimmed();
    // Unlike the carrier and the tracking number, the note keeps its outer blanks.
    p.note = cell(kNote);
    return p;
}

WorkResult store(const SqliteConnection& db, const CsvImportPlan& plan, const std::set<std::string>& written,
                 bool firstWins) {
    QFile file(plan.csvPath);
    bool bom = false;
    if (WorkResult r = openCsvFile(file, bom); !r.isDone())
        return r;
    CsvReader reader(file);
    CsvRecord header;
    // The read accepted this header, so a failure now is reported as a changed file.
    if (!reader.next(header) || header.isMalformed())
        return WorkResult::error(csvChangedMessage());
    // For each progress column, the file's column that holds it, or -1.
    std::vector<int> source(size_t(kCount), -1);
    bool any = false;
    for (size_t f = 0; f < header.fields.size(); ++f) {
        const int at = progressColumnOf(header.fields[f]);
        // When a name is repeated, its first column wins.
        if (at >= 0 && source[size_t(at)] < 0) {
            source[size_t(at)] = int(f);
            any = true;
        }
    }
    // Returns before the progress table is touched.
    if (!any)
        return WorkResult::done();
    if (!ProgressTable::ensureIn(db))
        return WorkResult::error(db.errorText());

    const CsvTextDecoder decoder(plan.encoding);
    // Uses the same target as the read, so the same lines are refused.
    CsvLines lines(reader, plan.target);
    CsvLine line;
    std::string id;
    std::set<std::string> done;
    for (;;) {
        lines.next(line);
        if (line.kind == CsvLine::Kind::End)
            break;
        if (line.kind == CsvLine::Kind::Fatal)
            return WorkResult::error(line.reason);
        if (line.kind != CsvLine::Kind::Row)
            continue;
        // The decoder appends, so the previous ID has to be removed first.
        id.clear();
        if (!decoder.appendUtf8(line.values[0], id))
            continue;
        // Rows the import skipped are not in written. With firstWins only the first line of an ID
        // counts: of A, B, A the third is passed over. Otherwise each line is written in file
        // order.
        if (!written.count(id) || (firstWins && !done.insert(id).second))
            continue;
        // The target holds -1 for progress columns, so line.values lacks them and the raw record
        // is needed. Its fields last until the next call of lines.next().
        const std::vector<QByteArrayView>& fields = lines.record().fields;
        QStringList texts;
        // Builds the texts in the order progressOf() expects, with an empty one for each column
        // the file lacks.
        for (const int f : source)
            texts << (f >= 0 && size_t(f) < fields.size() ? decoder.text(fields[size_t(f)]) : QString());
        if (!ProgressTable::write(db, {QString::fromStdString(id), progressOf(texts)}))
            return WorkResult::error(db.errorText());
    }
    return WorkResult::done();
}

} // namespace CsvProgress
