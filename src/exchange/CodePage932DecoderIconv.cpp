#include "CodePage932Decoder.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QByteArray>

#include <cerrno>
#include <iconv.h>

namespace {
const QByteArray kReplacement = QByteArrayLiteral("\xEF\xBF\xBD"); // U+FFFD in UTF-8
} // namespace

struct CodePage932Decoder::Converter {
    iconv_t cd = iconv_t(-1);

    Converter() : cd(iconv_open("UTF-8", "CP932")) {}
    ~Converter() {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

CodePage932Decoder::CodePage932Decoder() : converter_(std::make_unique<Converter>()) {}
CodePage932Decoder::~CodePage932Decoder() = default;

bool CodePage932Decoder::isValid() const {
    return converter_->cd != iconv_t(-1);
}

QString CodePage932Decoder::decode(QByteArrayView bytes) {
    iconv_t cd = converter_->cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // Two bytes of code page 932 never take more than three of UTF-8, one byte never more than
    // three either (a half-width katakana): three per byte always suffices.
    QByteArray utf8;
    utf8.resize(bytes.size() * 3 + 4);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* out = utf8.data();
    size_t outLeft = size_t(utf8.size());

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = out - utf8.data();
            utf8.resize(utf8.size() * 2);
            out = utf8.data() + used;
            outLeft = size_t(utf8.size() - used);
            continue;
        }
        // EILSEQ (an undefined sequence) or EINVAL (cut off at the end): one replacement for
        // the lead byte, then go on with the next one.
        if (outLeft < size_t(kReplacement.size())) {
            const qsizetype used = out - utf8.data();
            utf8.resize(utf8.size() + 64);
            out = utf8.data() + used;
            outLeft = size_t(utf8.size() - used);
        }
        memcpy(out, kReplacement.constData(), size_t(kReplacement.size()));
        out += kReplacement.size();
        outLeft -= size_t(kReplacement.size());
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    utf8.resize(out - utf8.data());
    return QString::fromUtf8(utf8);
}

#endif
