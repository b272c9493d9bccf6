#include "CodePage932Decoder.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

#include <algorithm>
#include <climits>

namespace {
constexpr UINT kCodePage = 932;
} // namespace

struct CodePage932Decoder::Converter {};

CodePage932Decoder::CodePage932Decoder() : converter_(std::make_unique<Converter>()) {}
CodePage932Decoder::~CodePage932Decoder() = default;

bool CodePage932Decoder::isValid() const {
    return IsValidCodePage(kCodePage) != 0;
}

QString CodePage932Decoder::decode(QByteArrayView bytes) {
    QString text;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // The call takes an int length; a longer text is converted in pieces cut after a line
        // feed, a byte that is never part of a double-byte character.
        int piece = int(std::min<qsizetype>(left, INT_MAX / 2));
        if (piece < left) {
            int cut = piece;
            while (cut > 0 && data[cut - 1] != '\n')
                --cut;
            if (cut > 0)
                piece = cut;
        }
        const int needed = MultiByteToWideChar(kCodePage, 0, data, piece, nullptr, 0);
        const qsizetype at = text.size();
        text.resize(at + needed);
        MultiByteToWideChar(kCodePage, 0, data, piece, reinterpret_cast<wchar_t*>(text.data() + at), needed);
        data += piece;
        left -= piece;
    }
    return text;
}

#endif
