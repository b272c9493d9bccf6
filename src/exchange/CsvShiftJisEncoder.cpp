#include "exchange/CsvShiftJisEncoder.h"

#include "exchange/CodePage932Table.h"

#include <cstring>

namespace {
bool isContinuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

bool eightAscii(const uchar* p) {
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}
} // namespace

CsvShiftJisEncoder::CsvShiftJisEncoder() : table_(CodePage932Table::instance()) {}

// Well-formed UTF-8 is decoded here, character by character, and looked up in the table; ASCII
// (0x00-0x7F, the same in code page 932, backslash and tilde included) is copied as it is,
// eight bytes at a time where it can. A malformed sequence and what follows it up to the next
// ASCII byte go through Qt's decoder, which turns each broken part into one replacement
// character and so into one "?".
//
// No character takes more bytes in code page 932 than in UTF-8 (two-byte sequences become at
// most two bytes, longer ones at most two, a replacement character one "?" for at least one
// byte), so out grows by the input's size once and is cut to what was written.
void CsvShiftJisEncoder::encode(QByteArrayView utf8, QByteArray& out) {
    Q_ASSERT(table_);
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const auto* const end = p + utf8.size();
    const qsizetype start = out.size();
    out.resize(start + utf8.size());
    char* o = out.data() + start;
    while (p != end) {
        const uchar b = *p;
        if (b < 0x80) {
            if (end - p >= 8 && eightAscii(p)) {
                std::memcpy(o, p, 8);
                p += 8;
                o += 8;
            } else {
                *o++ = char(b);
                ++p;
            }
            continue;
        }
        const qsizetype left = end - p;
        if (b >= 0xE1 && b <= 0xEF && b != 0xED && left >= 3 && isContinuation(p[1]) &&
            isContinuation(p[2])) {
            // Most Japanese text: three bytes, U+1000-U+FFFF without the surrogates.
            o = table_->put(char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)), o);
            p += 3;
        } else if (b >= 0xC2 && b <= 0xDF && left >= 2 && isContinuation(p[1])) {
            o = table_->put(char16_t((b & 0x1F) << 6 | (p[1] & 0x3F)), o);
            p += 2;
        } else if ((b == 0xE0 && left >= 3 && p[1] >= 0xA0 && p[1] <= 0xBF && isContinuation(p[2])) ||
                   (b == 0xED && left >= 3 && p[1] >= 0x80 && p[1] <= 0x9F && isContinuation(p[2]))) {
            o = table_->put(char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)), o);
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && left >= 4 && isContinuation(p[1]) && isContinuation(p[2]) &&
                   isContinuation(p[3]) && (b != 0xF0 || p[1] >= 0x90) && (b != 0xF4 || p[1] <= 0x8F)) {
            const char32_t u =
                char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            o = CodePage932Table::putBeyondBmp(u, o);
            p += 4;
        } else {
            const uchar* stop = p + 1;
            while (stop != end && *stop >= 0x80)
                ++stop;
            o = encodeMalformed(QByteArrayView(p, stop - p), o);
            p = stop;
        }
    }
    out.resize(o - out.constData());
}

char* CsvShiftJisEncoder::encodeMalformed(QByteArrayView utf8, char* out) {
    utf16_.resize(size_t(decoder_.requiredSpace(utf8.size())));
    QChar* const units = reinterpret_cast<QChar*>(utf16_.data());
    const QChar* const unitsEnd = decoder_.appendToBuffer(units, utf8);
    return table_->encode(utf16_.data(), reinterpret_cast<const char16_t*>(unitsEnd), out);
}
