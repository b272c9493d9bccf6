#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>

// Reads Shift_JIS as Windows writes it (code page 932, with the NEC and IBM extensions) into
// text: 81 60 is "～" U+FF5E and 87 40 is "①", the same characters the CSV export writes those
// bytes for. A byte sequence the code page does not define becomes one U+FFFD.
//
// The characters are the system converter's own (CodePage932Converter), asked once for every
// byte and byte pair and then looked up, so both platforms read the same bytes the same way.
class CodePage932Decoder {
public:
    CodePage932Decoder();

    // False when this system has no converter for the code page.
    bool isValid() const { return table_ != nullptr; }

    // The text of bytes, a whole text (not a piece cut inside a character). Only while isValid().
    QString decode(QByteArrayView bytes) const;
    // Appends the UTF-8 form of bytes (whole characters) to out; false, with out holding what
    // came before, when the bytes are not valid code page 932. Only while isValid().
    bool appendUtf8(QByteArrayView bytes, std::string& out) const;
    // Where the first byte sequence that the code page does not define begins, or -1.
    qsizetype firstInvalid(QByteArrayView bytes) const;

    struct Table;

private:
    const Table* table_;
};
