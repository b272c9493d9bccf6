#include "exchange/CsvReader.h"

#include <QIODevice>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr quint64 kOnes = 0x0101010101010101ull;
constexpr quint64 kHighs = 0x8080808080808080ull;

// Non-zero when one of the eight bytes of word is c.
constexpr quint64 holds(quint64 word, unsigned char c) {
    const quint64 x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & kHighs;
}

// Passes over the bytes from p on, eight at a time, while none of them needs a look: a quote,
// a line break, NUL, and outside quotes a comma. Returns where the eight that hold one begin.
qsizetype skipPlainWords(const char* b, qsizetype p, qsizetype n, bool quoted) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                  nul = _mm_setzero_si128(), comma = _mm_set1_epi8(quoted ? '\n' : ',');
    for (; p + 16 <= n; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, lf)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)),
                                      _mm_cmpeq_epi8(v, comma)));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p + 8 <= n; p += 8) {
        quint64 word;
        std::memcpy(&word, b + p, sizeof word);
        quint64 hit = holds(word, '"') | holds(word, '\n') | holds(word, '\r') | holds(word, '\0');
        if (!quoted)
            hit |= holds(word, ',');
        if (hit)
            break;
    }
    return p;
}

// The bytes inside quotes that need a look besides the quote itself.
constexpr std::array<bool, 256> kQuotedStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'\n', '\r', '\0'})
        stops[c] = true;
    return stops;
}();
} // namespace

QString CsvReader::tooLong(int line) {
    return QStringLiteral(
               "%1行目で始まる行が長すぎます（1行は%2 MBまで）。CSVファイルが壊れていないか確かめてください")
        .arg(line)
        .arg(kMostRecordBytes >> 20);
}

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
        if (pos_ < n && !(buffer_[pos_] == '\r') && parse(record) == Parse::Done) {
            if (record.bytes.size() > kMostRecordBytes)
                refuseTooLong(record, record.line);
            return true;
        }
        if (pos_ >= n && eof_) {
            record = CsvRecord();
            record.line = line_;
            return false;
        }
        if (n - pos_ > kMostRecordBytes) {
            refuseTooLong(record, line_);
            return true;
        }
        refill();
        if (!readError_.isEmpty())
            return false;
    }
}

void CsvReader::refuseTooLong(CsvRecord& record, int line) {
    // Where the records after it begin is unknown: nothing more is read.
    record = CsvRecord();
    record.line = record.errorLine = line;
    record.error = tooLong(line);
    record.fatal = true;
    pos_ = buffer_.size();
    eof_ = true;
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
                while (q < n) {
                    q = skipPlainWords(b, q, n, true);
                    if (q >= n || b[q] == '"')
                        break;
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
            p = skipPlainWords(b, p, n, false);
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
