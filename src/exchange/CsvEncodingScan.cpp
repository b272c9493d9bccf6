#include "exchange/CsvEncodingScan.h"

#include "exchange/CodePage932Decoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype kPieceSize = 1 << 20;

// The line breaks in bytes (CR LF, LF or CR), a CR at the very end counted as one.
int lineBreaks(QByteArrayView bytes) {
    int breaks = int(std::count(bytes.begin(), bytes.end(), '\n'));
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p))))) {
        if (p + 1 >= end || p[1] != '\n')
            ++breaks;
        ++p;
    }
    return breaks;
}

// Where the piece can be cut so that it ends with a whole line break: after the last LF, or
// after the last CR that is not the final byte (which may be the start of a CR LF); 0 if none.
qsizetype cutAfterLastBreak(QByteArrayView bytes) {
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes[i] == '\n')
            return i + 1;
        if (bytes[i] == '\r' && i + 1 < bytes.size())
            return i + 1;
    }
    return 0;
}
} // namespace

qsizetype firstInvalidUtf8(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

CsvEncodingScan CsvEncodingScan::run(const QString& path, qint64 offset, const CodePage932Decoder& cp932,
                                     const std::atomic<bool>& stop) {
    CsvEncodingScan scan;
    if (!cp932.isValid())
        scan.cp932BadLine = 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        scan.readError = file.errorString();
        return scan;
    }
    QByteArray buffer;
    int line = 1;
    bool end = false;
    while (!end && !stop.load(std::memory_order_relaxed) && !(scan.utf8BadLine && scan.cp932BadLine)) {
        const qsizetype old = buffer.size();
        buffer.resize(old + kPieceSize);
        const qint64 got = file.read(buffer.data() + old, kPieceSize);
        if (got < 0) {
            scan.readError = file.errorString();
            return scan;
        }
        buffer.resize(old + qsizetype(got));
        end = got == 0;
        // Line breaks are ASCII and never part of a character in either encoding: a piece cut
        // after one holds whole characters.
        const qsizetype cut = end ? buffer.size() : cutAfterLastBreak(buffer);
        if (cut == 0)
            continue;
        const QByteArrayView piece = QByteArrayView(buffer).first(cut);
        if (!scan.utf8BadLine && !piece.isValidUtf8())
            scan.utf8BadLine = line + lineBreaks(piece.first(firstInvalidUtf8(piece)));
        if (!scan.cp932BadLine)
            if (const qsizetype bad = cp932.firstInvalid(piece); bad >= 0)
                scan.cp932BadLine = line + lineBreaks(piece.first(bad));
        line += lineBreaks(piece);
        buffer.remove(0, cut);
    }
    return scan;
}
