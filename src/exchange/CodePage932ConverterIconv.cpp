/*
 * Converts between UTF-16 and code page 932 through two iconv descriptors, one for each direction.
 * create() hands out a converter only if both opened; each later call runs one whole conversion
 * through IconvHandle::convert() and turns the byte count into a string, empty on failure. The
 * descriptors carry conversion state, so threads must not share a converter without locking.
 */
#include "exchange/CodePage932Converter.h"

#include <QSysInfo>

#include <cerrno>
#include <iconv.h>

namespace {
// The byte order is named because plain "UTF-16" may put a byte order mark before the output.
constexpr const char* kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// One iconv conversion descriptor, closed with its owner.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (isValid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool isValid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in into out (at most outSize bytes); the bytes written, or -1 when
    // iconv could not convert everything. A conversion it calls irreversible counts as failed.
    qsizetype convert(const char* in, size_t inSize, char* out, size_t outSize) {
        // Back to the initial state, so that a failed earlier call cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        const size_t irreversible = iconv(cd_, &inPtr, &inSize, &outPtr, &outSize);
        // An error returns size_t(-1), so the first test catches it too.
        if (irreversible != 0 || inSize != 0)
            return -1;
        return outPtr - out;
    }

private:
    iconv_t cd_;
};

class IconvCodePage932 final : public CodePage932Converter {
public:
    bool isValid() const { return encoder_.isValid() && decoder_.isValid(); }

    QByteArray fromUnicode(char16_t character) override {
        char out[4];
        const qsizetype n =
            encoder_.convert(reinterpret_cast<const char*>(&character), sizeof character, out, sizeof out);
        return n > 0 ? QByteArray(out, n) : QByteArray();
    }

    QString toUnicode(QByteArrayView bytes) override {
        char16_t out[4];
        const qsizetype n =
            decoder_.convert(bytes.data(), size_t(bytes.size()), reinterpret_cast<char*>(out), sizeof out);
        // n counts bytes: 81 60 gives n = 2, one QChar.
        return n > 0 ? QString(reinterpret_cast<const QChar*>(out), n / 2) : QString();
    }

private:
    IconvHandle encoder_{"CP932", kUtf16};
    IconvHandle decoder_{kUtf16, "CP932"};
};
} // namespace

std::unique_ptr<CodePage932Converter> CodePage932Converter::create() {
    auto converter = std::make_unique<IconvCodePage932>();
    if (!converter->isValid())
        return nullptr;
    return converter;
}
