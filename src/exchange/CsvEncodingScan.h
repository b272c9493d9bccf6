#pragma once

#include <QString>

#include <atomic>
#include <optional>

class CodePage932Decoder;

// How a scan splits a large file among threads.
struct CsvScanParts {
    int threads = 0;                     // 0: as many as the machine has to spare, at most three
    qint64 leastBytes = qint64(4) << 20; // no part is smaller
};

// Whether all of a file is valid UTF-8 and valid code page 932, and the first line where each
// fails. Reads the file by itself, so that it can run beside the reading of the records.
//
// A large file is scanned in parts on a few threads of their own, each part starting after a
// line break (a byte that is part of no character in either encoding); lines are counted only
// up to a byte that fails, once it is found. Each part is read once, in pieces cut after a
// byte below 0x40, so a long line costs no more than a short one.
struct CsvEncodingScan {
    std::optional<int> utf8BadLine;
    std::optional<int> cp932BadLine; // also the first line when there is no converter at all
    // The line of a stretch longer than any line that is read (CsvReader::kMostRecordBytes),
    // where the scan stopped without looking further.
    std::optional<int> tooLongLine;
    QString readError;

    // Scans path from byte offset on (after a byte-order mark); lines count from 1 there. Stops
    // early, with what it has, once stop is set.
    static CsvEncodingScan run(const QString& path, qint64 offset, const CodePage932Decoder& cp932,
                               const std::atomic<bool>& stop, CsvScanParts parts = {});
};

// Where the first byte that does not belong to a valid UTF-8 sequence is, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes);
