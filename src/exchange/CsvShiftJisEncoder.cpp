#include "CsvShiftJisEncoder.h"

#include "CodePage932Table.h"

#include <cstring>

namespace {
// Code page 932 leaves 0x00-0x7F as they are in ASCII (backslash and tilde included), so
// ASCII runs, which make up most of the HTML descriptions, are copied as they are.
qsizetype asciiPrefix(const char* p, qsizetype n) {
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// The length of the stretch starting at a non-ASCII byte that is decoded in one go. Short ASCII
// gaps between Japanese words go with it (the table writes them as they are); 64 ASCII bytes in
// a row end it. It ends only where a character ends: UTF-8 continuation bytes are never ASCII.
qsizetype mixedRun(const char* p, qsizetype n) {
    int asciiSeen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            if (++asciiSeen == 64)
                return i - 63;
        } else {
            asciiSeen = 0;
        }
    }
    return n;
}
} // namespace

CsvShiftJisEncoder::CsvShiftJisEncoder() : table_(CodePage932Table::instance()) {}

void CsvShiftJisEncoder::encode(QByteArrayView utf8, QByteArray& out) {
    Q_ASSERT(table_);
    const char* p = utf8.data();
    qsizetype left = utf8.size();
    while (left > 0) {
        const qsizetype ascii = asciiPrefix(p, left);
        out.append(p, ascii);
        p += ascii;
        left -= ascii;
        if (left == 0)
            break;
        const qsizetype run = mixedRun(p, left);
        utf16_.resize(size_t(decoder_.requiredSpace(run)));
        QChar* const units = reinterpret_cast<QChar*>(utf16_.data());
        const QChar* const unitsEnd = decoder_.appendToBuffer(units, QByteArrayView(p, run));
        // At most two bytes per UTF-16 code unit.
        const qsizetype at = out.size();
        out.resize(at + 2 * (unitsEnd - units));
        char* const written =
            table_->encode(utf16_.data(), reinterpret_cast<const char16_t*>(unitsEnd), out.data() + at);
        out.resize(written - out.constData());
        p += run;
        left -= run;
    }
}
