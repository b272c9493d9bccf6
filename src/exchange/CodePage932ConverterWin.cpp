/*
 * Makes one Windows API call per conversion and keeps no state between calls; create() first
 * checks that the system has the code page. Both directions give an empty result when the API
 * reports failure.
 */
#include "exchange/CodePage932Converter.h"

#include <windows.h>

namespace {
constexpr UINT kCodePage = 932;

class WindowsCodePage932 final : public CodePage932Converter {
public:
    QByteArray fromUnicode(char16_t character) override {
        const wchar_t in = wchar_t(character);
        char out[4];
        BOOL usedDefault = FALSE;
        // No best fit: a character without a form of its own must not become a look-alike.
        const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &in, 1, out, int(sizeof out), "?",
                                          &usedDefault);
        // usedDefault tells a substituted "?" from a real U+003F, which gives the same byte.
        if (n <= 0 || usedDefault)
            return {};
        return QByteArray(out, n);
    }

    QString toUnicode(QByteArrayView bytes) override {
        wchar_t out[4];
        const int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                                          out, int(std::size(out)));
        // With MB_ERR_INVALID_CHARS, undefined bytes make the call return 0, as empty input does.
        if (n <= 0)
            return {};
        return QString(reinterpret_cast<const QChar*>(out), n);
    }
};
} // namespace

std::unique_ptr<CodePage932Converter> CodePage932Converter::create() {
    CPINFO info;
    if (!GetCPInfo(kCodePage, &info))
        return nullptr;
    return std::make_unique<WindowsCodePage932>();
}
