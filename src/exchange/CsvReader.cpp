#include "CsvReader.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace {
const QString kAfterQuote = QStringLiteral("閉じた引用符の後に文字があります");
const QString kStrayQuote = QStringLiteral("引用符で囲まれていない項目に引用符があります");

QString openQuote(int line) {
    return QStringLiteral("%1行目で始まる項目の引用符が閉じられていません").arg(line);
}

QString nulByte(int line) {
    return QStringLiteral("%1行目で始まる項目にNUL文字（0x00）があります").arg(line);
}

// The bytes that end an unquoted field or need a look: comma, line breaks, quote, NUL.
constexpr std::array<bool, 256> kUnquotedStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {',', '\n', '\r', '"', '\0'})
        stops[c] = true;
    return stops;
}();

// The bytes inside quotes that need a look besides the quote itself.
constexpr std::array<bool, 256> kQuotedStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'\n', '\r', '\0'})
        stops[c] = true;
    return stops;
}();
} // namespace

CsvReader::CsvReader(QIODevice& device, qsizetype pieceSize)
    : device_(&device), pieceSize_(std::max<qsizetype>(pieceSize, 1)) {}

CsvReader::CsvReader(QByteArrayView text)
    : pieceSize_(kPieceSize), buffer_(QByteArray::fromRawData(text.data(), text.size())), eof_(true) {}

void CsvReader::refill() {
    if (eof_)
        return;
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        consumed_ += pos_;
        pos_ = 0;
    }
    // A record longer than a piece doubles what is asked for, so that reading it again from
    // its start each time stays cheap.
    const qsizetype want = std::max(pieceSize_, buffer_.size());
    const qsizetype old = buffer_.size();
    buffer_.resize(old + want);
    const qint64 got = device_->read(buffer_.data() + old, want);
    if (got < 0) {
        readError_ = device_->errorString();
        eof_ = true;
        buffer_.resize(old);
        return;
    }
    buffer_.resize(old + qsizetype(got));
    if (got == 0)
        eof_ = true;
}

bool CsvReader::next(CsvRecord& record) {
    for (;;) {
        // Blank lines are passed over; a CR at the end of what is read may be half of a CR LF.
        const qsizetype n = buffer_.size();
        while (pos_ < n) {
            const char c = buffer_[pos_];
            if (c == '\n') {
                ++pos_;
                ++line_;
            } else if (c == '\r') {
                if (pos_ + 1 >= n && !eof_)
                    break;
                pos_ += pos_ + 1 < n && buffer_[pos_ + 1] == '\n' ? 2 : 1;
                ++line_;
            } else {
                break;
            }
        }
        if (pos_ < n && !(buffer_[pos_] == '\r') && parse(record) == Parse::Done)
            return true;
        if (pos_ >= n && eof_) {
            record = CsvRecord();
            record.line = line_;
            return false;
        }
        refill();
        if (!readError_.isEmpty())
            return false;
    }
}

CsvReader::Parse CsvReader::parse(CsvRecord& record) {
    record.fields.clear();
    record.error.clear();
    record.fatal = false;
    record.errorLine = 0;
    record.line = line_;
    unquoted_.clear();

    const char* b = buffer_.constData();
    const qsizetype n = buffer_.size();
    const qsizetype start = pos_;
    qsizetype p = pos_;
    int line = line_;

    auto fail = [&](const QString& error, bool fatal, int errorLine) {
        record.error = error;
        record.fatal = fatal;
        record.errorLine = errorLine;
    };
    // Passes over the rest of a malformed line and its line break; lineEnd is where the break is.
    qsizetype lineEnd = 0;
    auto skipRestOfLine = [&]() -> bool {
        while (p < n && b[p] != '\n' && b[p] != '\r')
            ++p;
        lineEnd = p;
        if (p >= n)
            return eof_;
        if (b[p] == '\r' && p + 1 >= n && !eof_)
            return false;
        p += b[p] == '\r' && p + 1 < n && b[p + 1] == '\n' ? 2 : 1;
        ++line;
        return true;
    };
    auto finish = [&](qsizetype end) {
        record.bytes = QByteArrayView(b + start, end - start);
        pos_ = p;
        line_ = line;
        return Parse::Done;
    };

    for (;;) {
        const int fieldLine = line;
        if (p < n && b[p] == '"') {
            ++p;
            const qsizetype runStart = p;
            bool copied = false; // the field holds doubled quotes and is built in unquoted_
            size_t copyStart = 0;
            bool spansLines = false;
            for (;;) {
                qsizetype q = p;
                while (q < n && b[q] != '"') {
                    if (kQuotedStops[static_cast<unsigned char>(b[q])]) {
                        const char c = b[q];
                        if (c == '\0') {
                            fail(nulByte(fieldLine), true, fieldLine);
                            return finish(q);
                        }
                        // A CR at the end of what is read is counted once the piece after it is.
                        if (c == '\n' || (c == '\r' && q + 1 < n && b[q + 1] != '\n')) {
                            ++line;
                            spansLines = true;
                        }
                    }
                    ++q;
                }
                if (q >= n) {
                    if (!eof_)
                        return Parse::NeedMore;
                    fail(openQuote(fieldLine), true, fieldLine);
                    p = n;
                    return finish(n);
                }
                if (q + 1 >= n && !eof_)
                    return Parse::NeedMore; // a doubled quote may go on in the next piece
                if (q + 1 < n && b[q + 1] == '"') {
                    if (!copied) {
                        copied = true;
                        // Views into it are taken only after this, so it never moves under them.
                        if (unquoted_.capacity() < size_t(n - start))
                            unquoted_.reserve(size_t(n - start));
                        copyStart = unquoted_.size();
                        unquoted_.append(b + runStart, size_t(q - runStart));
                    } else {
                        unquoted_.append(b + p, size_t(q - p));
                    }
                    unquoted_ += '"';
                    p = q + 2;
                    continue;
                }
                if (copied) {
                    unquoted_.append(b + p, size_t(q - p));
                    record.fields.emplace_back(unquoted_.data() + copyStart,
                                               qsizetype(unquoted_.size() - copyStart));
                } else {
                    record.fields.emplace_back(b + runStart, q - runStart);
                }
                p = q + 1;
                break;
            }
            if (p < n && b[p] != ',' && b[p] != '\n' && b[p] != '\r') {
                // After a field over several lines this is most likely a quote that was never
                // closed and took the lines after it in: nothing after it can be trusted.
                if (spansLines) {
                    fail(openQuote(fieldLine), true, fieldLine);
                    return finish(p);
                }
                fail(kAfterQuote, false, fieldLine);
                if (!skipRestOfLine())
                    return Parse::NeedMore;
                record.fields.clear();
                return finish(lineEnd);
            }
        } else {
            const qsizetype s = p;
            while (p < n && !kUnquotedStops[static_cast<unsigned char>(b[p])])
                ++p;
            if (p < n && b[p] == '"') {
                fail(kStrayQuote, false, fieldLine);
                if (!skipRestOfLine())
                    return Parse::NeedMore;
                record.fields.clear();
                return finish(lineEnd);
            }
            if (p < n && b[p] == '\0') {
                fail(nulByte(fieldLine), true, fieldLine);
                return finish(p);
            }
            record.fields.emplace_back(b + s, p - s);
        }
        if (p >= n) {
            if (!eof_)
                return Parse::NeedMore;
            return finish(p);
        }
        if (b[p] == ',') {
            ++p;
            continue;
        }
        // A line break ends the record.
        if (b[p] == '\r' && p + 1 >= n && !eof_)
            return Parse::NeedMore;
        const qsizetype end = p;
        p += b[p] == '\r' && p + 1 < n && b[p + 1] == '\n' ? 2 : 1;
        ++line;
        return finish(end);
    }
}
