#include "exchange/CodePage932Table.h"

#include "exchange/CodePage932Converter.h"

#include <memory>

namespace {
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

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Unicode's default ignorable code points: invisible, and shown as nothing where a system
// cannot render them.
bool isDefaultIgnorable(char32_t u) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& range : kRanges) {
        if (u >= range.first && u <= range.last)
            return true;
    }
    return false;
}
} // namespace

CodePage932Table::CodePage932Table(CodePage932Converter& converter) {
    for (char32_t u = 0; u < 0x80; ++u)
        table_[u] = quint16(u);
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        quint16& entry = table_[u];
        entry = '?';
        if (isHighSurrogate(u)) {
            entry = kHighSurrogate;
            continue;
        }
        if (isLowSurrogate(u)) // never alone in decoded text; "?" if it were
            continue;
        const char16_t form = codePage932Form(char16_t(u));
        const QByteArray bytes = converter.fromUnicode(form);
        // Only a form that reads back as the same character: a one-way mapping (such as the yen
        // sign to the backslash byte) would change the text, and a stray quote byte would break
        // the CSV field around it. One byte beyond ASCII is a half-width katakana (A1-DF); the
        // single bytes 80, A0 and FD-FF that Windows' own table also gives (to U+0080 and a few
        // private-use characters) are no characters of code page 932 elsewhere.
        const uchar first = bytes.isEmpty() ? 0 : uchar(bytes[0]);
        const bool wellFormed =
            bytes.size() == 1 ? first >= 0xA1 && first <= 0xDF : bytes.size() == 2 && first >= 0x81;
        if (!wellFormed || converter.toUnicode(bytes) != QStringView(&form, 1)) {
            if (isDefaultIgnorable(u))
                entry = kNothing;
            continue;
        }
        entry =
            bytes.size() == 1 ? quint16(uchar(bytes[0])) : quint16(uchar(bytes[0]) << 8 | uchar(bytes[1]));
    }
}

char* CodePage932Table::putBeyondBmp(char32_t character, char* out) {
    if (!isDefaultIgnorable(character))
        *out++ = '?';
    return out;
}

char* CodePage932Table::encode(const char16_t* begin, const char16_t* end, char* out) const {
    for (const char16_t* c = begin; c != end; ++c) {
        if (isHighSurrogate(*c) && c + 1 != end && isLowSurrogate(c[1])) {
            out = putBeyondBmp(0x10000 + ((char32_t(c[0]) - 0xD800) << 10) + (char32_t(c[1]) - 0xDC00), out);
            ++c;
        } else {
            out = put(*c, out);
        }
    }
    return out;
}

const CodePage932Table* CodePage932Table::instance() {
    static const std::unique_ptr<CodePage932Table> table = []() -> std::unique_ptr<CodePage932Table> {
        const std::unique_ptr<CodePage932Converter> converter = CodePage932Converter::create();
        if (!converter)
            return nullptr;
        return std::make_unique<CodePage932Table>(*converter);
    }();
    return table.get();
}
