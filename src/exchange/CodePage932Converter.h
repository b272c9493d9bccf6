#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// This system's own converter for code page 932 (Shift_JIS as Windows uses it): on Windows
// WideCharToMultiByte/MultiByteToWideChar, elsewhere the C library's iconv ("CP932").
// Consulted only while the encoding table is built, one character at a time.
class CodePage932Converter {
public:
    virtual ~CodePage932Converter() = default;

    // The code page 932 bytes of one character of the Basic Multilingual Plane (never a
    // surrogate), or empty when the code page has no form of its own for it. Never a best fit.
    virtual QByteArray fromUnicode(char16_t character) = 0;
    // The characters that bytes stand for; empty when they are not valid code page 932.
    virtual QString toUnicode(QByteArrayView bytes) = 0;

    // The converter of this system, or null when it has none.
    static std::unique_ptr<CodePage932Converter> create();
};
