// Feeds arbitrary bytes to the CSV reader of the import, and to the encoding checks that decide
// how its fields are read. The first byte chooses the size of the pieces the reader takes from
// a device; the records must be the same as when the whole text is in memory. Besides crashes
// and sanitizer findings, it stops when:
// - the two readings differ in any record, its line, fields, error or where the error began;
// - a field holds a NUL byte, or lines go backwards;
// - the code page 932 decoder's check and its conversion disagree about the bytes, or the
//   conversion differs from the decoder's own text;
// - the UTF-8 check disagrees with Qt's.

#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvEncodingScan.h"
#include "exchange/CsvReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
struct Seen {
    int line;
    std::vector<QByteArray> fields;
    QString error;
    bool fatal;
    int errorLine;

    bool operator==(const Seen&) const = default;
};

std::vector<Seen> readAll(CsvReader& reader) {
    std::vector<Seen> seen;
    CsvRecord record;
    int lastLine = 0;
    while (reader.next(record)) {
        if (record.line < lastLine)
            std::abort();
        lastLine = record.line;
        Seen s{record.line, {}, record.error, record.fatal, record.errorLine};
        for (const QByteArrayView field : record.fields) {
            if (field.contains('\0'))
                std::abort();
            s.fields.push_back(field.toByteArray());
        }
        seen.push_back(std::move(s));
        if (record.fatal)
            break;
    }
    return seen;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 16;
    QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    CsvReader inMemory(text);
    const std::vector<Seen> whole = readAll(inMemory);
    QBuffer device(&text);
    device.open(QIODevice::ReadOnly);
    CsvReader inPieces(device, piece);
    if (readAll(inPieces) != whole)
        std::abort();

    if ((firstInvalidUtf8(text) < 0) != QByteArrayView(text).isValidUtf8())
        std::abort();
    static const CodePage932Decoder cp932;
    if (cp932.isValid()) {
        std::string utf8;
        const bool converted = cp932.appendUtf8(text, utf8);
        if (converted != (cp932.firstInvalid(text) < 0))
            std::abort();
        if (converted && QByteArrayView(utf8.data(), qsizetype(utf8.size())) != cp932.decode(text).toUtf8())
            std::abort();
    }
    return 0;
}
