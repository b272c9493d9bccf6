/*
 * Writes rows as a CSV file with every field quoted and CR LF line ends. Lines gather as UTF-8 in
 * one buffer, which is converted and written whenever it reaches about 1 MiB and once more at the
 * end. The output goes through QSaveFile, so a file already at the path is replaced only by the
 * commit, after all rows succeeded. A false return means either a failure, with error_ set, or a
 * cancel, with cancelled_ set and error_ empty.
 */
#include "exchange/CsvExport.h"

#include "exchange/CsvShiftJisEncoder.h"
#include "platform/BackgroundWorker.h"
#include "store/DBRecord.h"

#include <QSaveFile>

#include <cstring>

namespace {
// Lines are gathered as UTF-8 and converted in pieces of about this size: large enough that
// conversion and writing run in long stretches, small enough to stay out of the way in memory.
constexpr qsizetype kPieceBytes = 1 << 20;
// Rows between two progress reports (and looks at a cancel request) of a background export.
constexpr int kRowsPerReport = 1000;

void appendField(QByteArray& line, const char* text, qsizetype size) {
    line.append('"');
    // UTF-8 never uses the byte of '"' inside a multi-byte character, so bytes can be searched.
    const char* end = text + size;
    // Each pass copies up to and including a quote, then adds a second one: a"b is written as
    // "a""b".
    while (const char* quote = static_cast<const char*>(std::memchr(text, '"', size_t(end - text)))) {
        line.append(text, quote - text + 1);
        line.append('"');
        text = quote + 1;
    }
    line.append(text, end - text);
    line.append('"');
}

void appendField(QByteArray& line, const QByteArray& text) {
    appendField(line, text.constData(), text.size());
}
} // namespace

bool CsvExport::write(const QString& path, const QStringList& columnNames, const std::vector<DBRecord>& rows,
                      int columnCount, WorkerContext* context) {
    error_.clear();
    cancelled_ = false;
    // A shorter order is accepted and exports only the rows it names; its entries are
    // range-checked one by one in the loop below.
    if (order_ && order_->size() > rows.size()) {
        error_ = QStringLiteral("出力する行の並び順が行の数と合いません。");
        return false;
    }
    const size_t count = order_ ? order_->size() : rows.size();
    CsvShiftJisEncoder encoder;
    if (!encoder.isValid()) {
        error_ = QStringLiteral("この環境にはShift_JIS（コードページ932）への変換機能がありません。");
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("ファイルを作成できません（%1）。").arg(file.errorString());
        return false;
    }

    QByteArray lines;
    lines.reserve(kPieceBytes + kPieceBytes / 4);
    QByteArray encoded;
    encoded.reserve(kPieceBytes + kPieceBytes / 4);
    auto flush = [&]() {
        // resize(0) keeps the reserved memory for the next piece, which clear() would release.
        encoded.resize(0);
        encoder.encode(lines, encoded);
        lines.resize(0);
        return file.write(encoded) == encoded.size();
    };

    for (qsizetype i = 0; i < columnNames.size(); ++i) {
        if (i > 0)
            lines.append(',');
        appendField(lines, columnNames.at(i).toUtf8());
    }
    for (const QString& name : extraNames_) {
        lines.append(',');
        appendField(lines, name.toUtf8());
    }
    lines.append("\r\n");

    bool written = true;
    int rowsDone = 0;
    for (size_t k = 0; k < count; ++k) {
        // True at row 0 too, so a cancel that is already pending stops the export before any row
        // is added.
        if (context && rowsDone % kRowsPerReport == 0) {
            if (context->cancellationPending()) {
                cancelled_ = true;
                file.cancelWriting();
                return false;
            }
            context->reportProgress(rowsDone);
        }
        ++rowsDone;
        const quint32 at = order_ ? (*order_)[k] : quint32(k);
        if (at >= rows.size()) {
            error_ = QStringLiteral("出力する行の並び順が行の数と合いません。");
            file.cancelWriting();
            return false;
        }
        const DBRecord& row = rows[at];
        for (int i = 0; i < columnCount; ++i) {
            if (i > 0)
                lines.append(',');
            appendField(lines, row.utf8Item(i));
        }
        if (extraCells_) {
            const QList<QByteArray> cells = extraCells_(row);
            // Counting by names keeps each row as wide as the header: missing cells become empty
            // fields and surplus ones are dropped.
            for (qsizetype i = 0; i < extraNames_.size(); ++i) {
                lines.append(',');
                appendField(lines, i < cells.size() ? cells.at(i) : QByteArray());
            }
        }
        lines.append("\r\n");
        // Checked only after a whole row, so no piece ends inside a character; the buffer may
        // exceed the limit by part of a row.
        if (lines.size() >= kPieceBytes && !(written = flush()))
            break;
    }
    // Writes the remainder, which is the header alone when there are no rows.
    if (written)
        written = flush();
    if (context && written)
        context->reportProgress(rowsDone);
    if (!written) {
        error_ = QStringLiteral("ファイルに書き込めません（%1）。").arg(file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = QStringLiteral("ファイルを保存できません（%1）。").arg(file.errorString());
        return false;
    }
    return true;
}
