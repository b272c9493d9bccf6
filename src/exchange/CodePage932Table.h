#pragma once

#include <QtGlobal>

#include <array>

class CodePage932Converter;

// The code page 932 bytes of every UTF-16 code unit, looked up instead of converted. It is made
// from the system's converter itself, so the bytes are the converter's own, plus three rules
// of the export:
// - 0x00-0x7F are ASCII in code page 932 and stay one byte each, control characters included.
// - A character that code page 932 holds under another code point (the JIS code points such as
//   "〜" U+301C for "～") gets the bytes of the code page's own character.
// - The invisible characters Unicode lets a text ignore (soft hyphen, zero-width space and
//   joiners, direction marks, variation selectors, tags) are left out when they have no form.
// - Anything else without a form that reads back as the same character is written as "?", a
//   surrogate pair as one "?" for the pair.
class CodePage932Table {
public:
    explicit CodePage932Table(CodePage932Converter& converter);

    // The table of this system's converter, made on first use; null when there is none.
    static const CodePage932Table* instance();

    // Writes the bytes of one character of the Basic Multilingual Plane (not a surrogate) to
    // out, which must have room for two; returns the end of what it wrote.
    char* put(char16_t character, char* out) const {
        const quint16 bytes = table_[character];
        if (bytes < 0x100) {
            *out++ = char(bytes);
        } else if (bytes < kHighSurrogate) {
            *out++ = char(bytes >> 8);
            *out++ = char(bytes & 0xFF);
        } else if (bytes == kHighSurrogate) {
            *out++ = '?';
        }
        return out;
    }

    // Writes the bytes of a character beyond the Basic Multilingual Plane: code page 932 has
    // none. Returns the end of what it wrote.
    static char* putBeyondBmp(char32_t character, char* out);

    // Writes the bytes of the UTF-16 text [begin, end) to out, which must have room for two
    // bytes per code unit; returns the end of what it wrote.
    char* encode(const char16_t* begin, const char16_t* end, char* out) const;

private:
    // One byte b is stored as b, two bytes as lead << 8 | trail (every lead byte is above 0x80).
    // A high surrogate is written by encode() together with the low one after it.
    static constexpr quint16 kHighSurrogate = 0xFFFE;
    static constexpr quint16 kNothing = 0xFFFF;

    std::array<quint16, 0x10000> table_{};
};
