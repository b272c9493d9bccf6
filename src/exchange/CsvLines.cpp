/*
 * Gives both passes of an import the same view of a CSV file: openCsvFile() settles where the text
 * starts, CsvLines::next() sorts each record into a row or a reason against it, and CsvTextDecoder
 * converts the bytes once the encoding is known.
 */
#include "exchange/CsvLines.h"

#include <QFile>

namespace {
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QString columnCountError(qsizetype found, qsizetype expected) {
    return QStringLiteral("項目の数が見出しと違います（%1項目、見出しは%2項目）").arg(found).arg(expected);
}
} // namespace

WorkResult openCsvFile(QFile& file, bool& bom) {
    if (!file.open(QIODevice::ReadOnly))
        return WorkResult::error(QStringLiteral("ファイルを開けません（%1）。").arg(file.errorString()));
    // UTF-16 (and UTF-32), with a byte-order mark or without one, where the text's first
    // characters are ASCII: NUL bytes beside them, which neither Shift_JIS nor UTF-8 text holds.
    const QByteArray start = file.peek(4);
    // "A" in UTF-16 is 41 00 or 00 41, so exactly one of the two bytes is NUL.
    const bool wide = start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF") ||
                      (start.size() >= 2 && (start[0] == '\0') != (start[1] == '\0'));
    if (wide)
        return WorkResult::error(
            QStringLiteral("このCSVファイルの文字コード（UTF-16など）には対応していません。\n"
                           "Shift_JISかUTF-8で保存し直してから取り込んでください。"));
    // Peeking does not move the position, so a file without the mark is read from byte 0, one with
    // it from byte 3.
    bom = file.peek(kBom.size()) == kBom;
    if (bom)
        file.skip(kBom.size());
    return WorkResult::done();
}

QString csvChangedMessage() {
    return QStringLiteral("CSVファイルが読み込んだ後に変わりました。もう一度取り込んでください。");
}

void CsvLines::next(CsvLine& out) {
    if (!reader_.next(record_)) {
        out.kind = reader_.readError().isEmpty() ? CsvLine::Kind::End : CsvLine::Kind::Fatal;
        out.reason = QStringLiteral("ファイルを読めません（%1）。").arg(reader_.readError());
        return;
    }
    out.line = record_.line;
    if (record_.fatal) {
        out.kind = CsvLine::Kind::Fatal;
        out.reason = record_.error + QStringLiteral("。");
        return;
    }
    // Comes after the fatal test, because this refuses one line only.
    if (record_.isMalformed()) {
        out.kind = CsvLine::Kind::Refused;
        out.reason = record_.error;
        return;
    }
    // The loop below indexes the fields by target position and relies on equal sizes.
    if (record_.fields.size() != target_.size()) {
        out.kind = CsvLine::Kind::Refused;
        out.reason = columnCountError(qsizetype(record_.fields.size()), qsizetype(target_.size()));
        return;
    }
    // Callers reuse the same line, so old views must go. A target of {2, -1, 0} then fills
    // values[2] and values[0] and drops the middle field.
    out.values.fill(QByteArrayView());
    for (size_t k = 0; k < target_.size(); ++k)
        if (target_[k] >= 0)
            out.values[size_t(target_[k])] = record_.fields[k];
    if (out.values[0].isEmpty()) {
        out.kind = CsvLine::Kind::Refused;
        out.reason = QStringLiteral("オークションIDが空です");
        return;
    }
    out.kind = CsvLine::Kind::Row;
}

bool CsvTextDecoder::appendUtf8(QByteArrayView bytes, std::string& out) const {
    if (utf8_) {
        // Checked before appending, so out is unchanged on failure.
        if (!bytes.isValidUtf8())
            return false;
        out.append(bytes.data(), size_t(bytes.size()));
        return true;
    }
    return cp932_.appendUtf8(bytes, out);
}

QString CsvTextDecoder::text(QByteArrayView bytes) const {
    if (utf8_)
        return QString::fromUtf8(bytes);
    return cp932_.decode(bytes);
}
