#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// Reads Shift_JIS as Windows writes it (code page 932, with the NEC and IBM extensions) into
// text: 81 60 is "～" U+FF5E and 87 40 is "①", the same characters the CSV export writes those
// bytes for. A byte sequence the code page does not define becomes one U+FFFD.
//
// The conversion is the system's own: iconv on Linux, the code page functions on Windows.
class CodePage932Decoder {
public:
    CodePage932Decoder();
    ~CodePage932Decoder();
    CodePage932Decoder(const CodePage932Decoder&) = delete;
    CodePage932Decoder& operator=(const CodePage932Decoder&) = delete;

    // False when this system has no converter for the code page.
    bool isValid() const;

    // The text of bytes, a whole text (not a piece cut inside a character). Only while isValid().
    QString decode(QByteArrayView bytes);

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
};
