#include "CsvReader.h"

namespace {
const QString kOpenQuote = QStringLiteral("引用符が閉じられていません");
const QString kAfterQuote = QStringLiteral("閉じた引用符の後に文字があります");
const QString kStrayQuote = QStringLiteral("引用符で囲まれていない項目に引用符があります");
} // namespace

bool CsvReader::atLineBreak() const {
    const QChar c = text_[pos_];
    return c == u'\n' || c == u'\r';
}

void CsvReader::takeLineBreak() {
    if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n')
        ++pos_;
    ++pos_;
    ++line_;
}

void CsvReader::skipRestOfLine() {
    while (pos_ < text_.size() && !atLineBreak())
        ++pos_;
    if (pos_ < text_.size())
        takeLineBreak();
}

bool CsvReader::next(CsvRecord& record) {
    while (pos_ < text_.size() && atLineBreak())
        takeLineBreak();
    record.fields.clear();
    record.error.clear();
    record.line = line_;
    if (pos_ >= text_.size())
        return false;

    const qsizetype end = text_.size();
    for (;;) {
        if (pos_ < end && text_[pos_] == u'"') {
            ++pos_;
            QString field;
            for (;;) {
                const qsizetype quote = text_.indexOf(u'"', pos_);
                const qsizetype stop = quote < 0 ? end : quote;
                for (qsizetype k = pos_; k < stop; ++k) {
                    // Line breaks inside the quotes are kept and counted.
                    if (text_[k] == u'\n' || (text_[k] == u'\r' && (k + 1 >= end || text_[k + 1] != u'\n')))
                        ++line_;
                }
                field += text_.mid(pos_, stop - pos_);
                if (quote < 0) {
                    pos_ = end;
                    record.error = kOpenQuote;
                    return true;
                }
                if (quote + 1 < end && text_[quote + 1] == u'"') {
                    field += u'"';
                    pos_ = quote + 2;
                    continue;
                }
                pos_ = quote + 1;
                break;
            }
            record.fields.append(field);
            if (pos_ < end && text_[pos_] != u',' && !atLineBreak()) {
                record.error = kAfterQuote;
                skipRestOfLine();
                return true;
            }
        } else {
            const qsizetype start = pos_;
            while (pos_ < end && text_[pos_] != u',' && !atLineBreak()) {
                if (text_[pos_] == u'"') {
                    record.error = kStrayQuote;
                    skipRestOfLine();
                    return true;
                }
                ++pos_;
            }
            record.fields.append(text_.mid(start, pos_ - start).toString());
        }
        if (pos_ >= end)
            return true;
        if (text_[pos_] == u',') {
            ++pos_;
            continue;
        }
        takeLineBreak();
        return true;
    }
}
