#pragma once

#include <QString>

#include <atomic>
#include <optional>

class CodePage932Decoder;

// Whether all of a file is valid UTF-8 and valid code page 932, and the first line where each
// fails. Reads the file by itself, so that it can run on a thread of its own beside the reading
// of the records.
struct CsvEncodingScan {
    std::optional<int> utf8BadLine;
    std::optional<int> cp932BadLine; // also the first line when there is no converter at all
    QString readError;

    // Scans path from byte offset on (after a byte-order mark); lines count from 1 there. Stops
    // early, with what it has, once stop is set.
    static CsvEncodingScan run(const QString& path, qint64 offset, const CodePage932Decoder& cp932,
                               const std::atomic<bool>& stop);
};

// Where the first byte that does not belong to a valid UTF-8 sequence is, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes);
