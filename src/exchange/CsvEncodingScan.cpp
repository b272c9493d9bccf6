#include "exchange/CsvEncodingScan.h"

#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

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

// Where bytes can be cut so that both sides hold whole characters: after the last byte below
// 0x40 (a line break, a comma, a quote, a digit...), which in UTF-8 and in code page 932 alike
// is a character of its own and never part of another. Only the bytes from `from` on are
// looked at (those before were looked at already); 0 if none.
qsizetype cutAfterLastBoundary(QByteArrayView bytes, qsizetype from) {
    for (qsizetype i = bytes.size() - 1; i >= from; --i)
        if (uchar(bytes[i]) < 0x40)
            return i + 1;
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

namespace {

// The least part that found a byte its encoding fails at: the parts after it need not look for
// one of that encoding.
void lowerTo(std::atomic<int>& least, int part) {
    int now = least.load();
    while (part < now && !least.compare_exchange_weak(now, part)) {
    }
}

struct PartScan {
    qint64 utf8Bad = -1;  // the file offset of the first byte that is no UTF-8, if any
    qint64 cp932Bad = -1; // of code page 932
    qint64 tooLong = -1;  // where a stretch longer than any line that is read begins
    QString readError;
};

struct SharedScan {
    const QString& path;
    const CodePage932Decoder& cp932;
    const std::atomic<bool>& stop;
    std::atomic<int> utf8Part{INT_MAX};
    std::atomic<int> cp932Part{INT_MAX};
};

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Where a part that is meant to start at `at` starts: after the first line break from there
// on, or at `end` when there is none; -1 when the file cannot be read.
qint64 partStart(const QString& path, qint64 at, qint64 end) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at))
        return -1;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (at < end) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(buffer.size(), end - at));
        if (got <= 0)
            return got < 0 ? -1 : end;
        const auto it = std::find_if(buffer.cbegin(), buffer.cbegin() + got, isLineBreak);
        if (it != buffer.cbegin() + got)
            return at + (it - buffer.cbegin()) + 1;
        at += got;
    }
    return end;
}

void scanPart(SharedScan& shared, int part, qint64 begin, qint64 end, PartScan& out) {
    QFile file(shared.path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(begin)) {
        out.readError = file.errorString();
        return;
    }
    QByteArray buffer;
    qint64 at = begin;      // the offset of the buffer's first byte
    qsizetype searched = 0; // the buffer's bytes known to hold no place to cut
    while (at < end && !shared.stop.load(std::memory_order_relaxed)) {
        const bool utf8 = out.utf8Bad < 0 && shared.utf8Part.load() > part;
        const bool cp932 = out.cp932Bad < 0 && shared.cp932Part.load() > part;
        if (!utf8 && !cp932)
            return;
        const qsizetype old = buffer.size();
        const qint64 wanted = std::min<qint64>(kPieceSize, end - at - old);
        buffer.resize(old + qsizetype(wanted));
        const qint64 got = wanted > 0 ? file.read(buffer.data() + old, wanted) : 0;
        if (got < 0) {
            out.readError = file.errorString();
            return;
        }
        buffer.resize(old + qsizetype(got));
        const bool last = got == 0 || at + buffer.size() >= end;
        const qsizetype cut = last ? buffer.size() : cutAfterLastBoundary(buffer, searched);
        if (cut == 0) {
            searched = buffer.size();
            // No line that long is read (CsvReader::kMostRecordBytes): the reading of the
            // records refuses it, and the scan need not hold it.
            if (buffer.size() > CsvReader::kMostRecordBytes) {
                out.tooLong = at;
                return;
            }
            continue;
        }
        searched = 0;
        const QByteArrayView piece = QByteArrayView(buffer).first(cut);
        if (utf8 && !piece.isValidUtf8()) {
            out.utf8Bad = at + firstInvalidUtf8(piece);
            lowerTo(shared.utf8Part, part);
        }
        if (cp932)
            if (const qsizetype bad = shared.cp932.firstInvalid(piece); bad >= 0) {
                out.cp932Bad = at + bad;
                lowerTo(shared.cp932Part, part);
            }
        buffer.remove(0, cut);
        at += cut;
        if (last)
            return;
    }
}

// The line of the byte at `offset`, lines counting from 1 at `from` (CR LF, LF or CR ending
// each); 0 when the file cannot be read.
int lineAt(const QString& path, qint64 from, qint64 offset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return 0;
    QByteArray buffer(kPieceSize, Qt::Uninitialized);
    int breaks = 0;
    bool carriedCr = false; // a CR ended the last piece: one break with an LF after it, or alone
    for (qint64 at = from; at < offset;) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(kPieceSize, offset - at));
        if (got <= 0)
            return 0;
        QByteArrayView piece(buffer.constData(), qsizetype(got));
        if (carriedCr && piece.front() != '\n')
            ++breaks;
        carriedCr = piece.back() == '\r';
        breaks += lineBreaks(carriedCr ? piece.chopped(1) : piece);
        at += got;
    }
    return 1 + breaks + (carriedCr ? 1 : 0);
}

int threadsFor(int asked) {
    // One core stays with the reading of the records beside the scan.
    return asked > 0 ? asked : std::clamp(QThread::idealThreadCount() - 2, 1, 3);
}

} // namespace

CsvEncodingScan CsvEncodingScan::run(const QString& path, qint64 offset, const CodePage932Decoder& cp932,
                                     const std::atomic<bool>& stop, CsvScanParts parts) {
    CsvEncodingScan scan;
    const qint64 end = QFileInfo(path).size();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            scan.readError = file.errorString();
            return scan;
        }
    }
    SharedScan shared{path, cp932, stop};
    if (!cp932.isValid())
        shared.cp932Part = -1; // no part looks
    const qint64 bytes = std::max<qint64>(0, end - offset);
    const int count =
        int(std::clamp<qint64>(bytes / std::max<qint64>(1, parts.leastBytes), 1, threadsFor(parts.threads)));
    std::vector<qint64> starts{offset};
    for (int k = 1; k < count; ++k) {
        const qint64 start = partStart(path, std::max(starts.back(), offset + bytes * k / count), end);
        if (start < 0) {
            scan.readError = QFile(path).errorString();
            return scan;
        }
        starts.push_back(start);
    }
    starts.push_back(end);

    std::vector<PartScan> results(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (int k = 1; k < count; ++k)
        threads.emplace_back(
            [&, k] { scanPart(shared, k, starts[size_t(k)], starts[size_t(k) + 1], results[size_t(k)]); });
    scanPart(shared, 0, starts[0], starts[1], results[0]);
    for (std::thread& t : threads)
        t.join();

    qint64 utf8Bad = -1, cp932Bad = -1;
    for (const PartScan& r : results) {
        if (!r.readError.isEmpty()) {
            scan.readError = r.readError;
            return scan;
        }
        // What comes after was not scanned.
        if (r.tooLong >= 0 && utf8Bad < 0 && cp932Bad < 0) {
            scan.tooLongLine = lineAt(path, offset, r.tooLong);
            return scan;
        }
        if (utf8Bad < 0)
            utf8Bad = r.utf8Bad;
        if (cp932Bad < 0)
            cp932Bad = r.cp932Bad;
    }
    if (!cp932.isValid())
        scan.cp932BadLine = 1;
    if (stop.load())
        return scan;
    if (utf8Bad >= 0)
        scan.utf8BadLine = lineAt(path, offset, utf8Bad);
    if (cp932Bad >= 0)
        scan.cp932BadLine = lineAt(path, offset, cp932Bad);
    return scan;
}
