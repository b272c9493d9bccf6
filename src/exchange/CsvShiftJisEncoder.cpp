#include "CsvShiftJisEncoder.h"

#include <QTextCodec>
#include <QTextEncoder>

#include <cstring>

namespace {
// Windows' own name of code page 932. The plain "Shift_JIS" tables lack the NEC and IBM rows
// and map "～" elsewhere, which Excel on a Japanese Windows then shows wrongly.
constexpr const char* kCodePageName = "windows-31j";

// Code page 932 leaves 0x00-0x7F as they are in ASCII (backslash and tilde included), so
// ASCII runs, which make up most of the HTML descriptions, need no conversion.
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

// Characters of the JIS table whose code page 932 form has another code point: text from
// sources that use the JIS mapping (plain Shift_JIS, EUC-JP, many non-Windows systems) holds the
// left one where Windows has the right one. Both name the same cell, so it is written with the
// cell's bytes instead of a "?".
char16_t codePage932Form(char16_t u) {
    switch (u) {
    case u'\u301C': // wave dash -> fullwidth tilde, 81 60
        return u'\uFF5E';
    case u'\u2016': // double vertical line -> parallel to, 81 61
        return u'\u2225';
    case u'\u2212': // minus sign -> fullwidth hyphen-minus, 81 7C
        return u'\uFF0D';
    case u'\u00A2': // cent sign -> fullwidth cent sign, 81 91
        return u'\uFFE0';
    case u'\u00A3': // pound sign -> fullwidth pound sign, 81 92
        return u'\uFFE1';
    case u'\u00AC': // not sign -> fullwidth not sign, 81 CA
        return u'\uFFE2';
    case u'\u2014': // em dash -> horizontal bar, 81 5C
        return u'\u2015';
    default:
        return u;
    }
}

qsizetype nonAsciiRun(const char* p, qsizetype n) {
    // A run ends only where a character ends: UTF-8 continuation bytes are never ASCII.
    qsizetype i = 0;
    int asciiSeen = 0;
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            // Short ASCII gaps between Japanese words go with the run: one call costs more.
            if (++asciiSeen == 64)
                return i - 63;
        } else {
            asciiSeen = 0;
        }
    }
    return n;
}
} // namespace

CsvShiftJisEncoder::CsvShiftJisEncoder() {
    if (QTextCodec* codec = QTextCodec::codecForName(kCodePageName))
        encoder_ = std::make_unique<QTextEncoder>(codec);
}

CsvShiftJisEncoder::~CsvShiftJisEncoder() = default;

void CsvShiftJisEncoder::encode(QByteArrayView utf8, QByteArray& out) {
    Q_ASSERT(encoder_);
    const char* p = utf8.data();
    qsizetype left = utf8.size();
    while (left > 0) {
        const qsizetype ascii = asciiPrefix(p, left);
        out.append(p, ascii);
        p += ascii;
        left -= ascii;
        if (left == 0)
            break;
        const qsizetype run = nonAsciiRun(p, left);
        utf16_.resize(decoder_.requiredSpace(run));
        QChar* end = decoder_.appendToBuffer(utf16_.data(), QByteArrayView(p, run));
        for (QChar* c = utf16_.data(); c != end; ++c)
            *c = QChar(codePage932Form(c->unicode()));
        out.append(encoder_->fromUnicode(utf16_.constData(), int(end - utf16_.constData())));
        p += run;
        left -= run;
    }
}
