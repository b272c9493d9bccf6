#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>

class QTextCodec;
class QTextEncoder;

// Turns UTF-8 text into Shift_JIS as Windows writes it: code page 932 (Windows-31J, with the
// NEC and IBM extensions), so that "～" is 81 60 and "①" is 87 40. The JIS code points of the
// same characters ("〜" U+301C and the like) get the same bytes. A character the code page
// cannot hold becomes one "?", and so does a broken UTF-8 sequence. A long text may be fed in
// pieces, each cut between two characters.
class CsvShiftJisEncoder {
public:
    CsvShiftJisEncoder();
    ~CsvShiftJisEncoder();
    CsvShiftJisEncoder(const CsvShiftJisEncoder&) = delete;
    CsvShiftJisEncoder& operator=(const CsvShiftJisEncoder&) = delete;

    // False when this system has no converter for the code page.
    bool isValid() const { return encoder_ != nullptr; }

    // The code page 932 bytes of utf8, appended to out. Only while isValid().
    void encode(QByteArrayView utf8, QByteArray& out);

private:
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::unique_ptr<QTextEncoder> encoder_;
    QString utf16_; // reused between pieces
};
