#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <vector>

class CodePage932Table;

// Turns UTF-8 text into Shift_JIS as Windows writes it: code page 932 (Windows-31J, with the
// NEC and IBM extensions), so that "～" is 81 60 and "①" is 87 40. The JIS code points of the
// same characters ("〜" U+301C and the like) get the same bytes. ASCII is written as its own
// byte wherever it stands. A character the code page cannot hold becomes one "?", and so does
// a broken UTF-8 sequence. A long text may be fed in pieces, each cut between two characters.
class CsvShiftJisEncoder {
public:
    CsvShiftJisEncoder();

    // False when this system has no converter for the code page.
    bool isValid() const { return table_ != nullptr; }

    // The code page 932 bytes of utf8, appended to out. Only while isValid().
    void encode(QByteArrayView utf8, QByteArray& out);

private:
    char* encodeMalformed(QByteArrayView utf8, char* out);

    const CodePage932Table* table_;
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<char16_t> utf16_; // reused between malformed stretches
};
