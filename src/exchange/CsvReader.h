#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

class QIODevice;

// One record of a CSV file: its fields as the file's own bytes (quotes taken off, doubled
// quotes made one), or why it could not be read. The views stay valid until the next record.
struct CsvRecord {
    int line = 0; // the line it begins on, counting from 1
    std::vector<QByteArrayView> fields;
    QByteArrayView bytes; // the whole record as it stands in the file, its line break left out
    QString error;        // empty for a well-formed record
    // The error leaves no way to tell where the following records begin (a quote never closed,
    // a NUL byte): the file cannot be read past it. errorLine is where the field began.
    bool fatal = false;
    int errorLine = 0;

    bool isMalformed() const { return !error.isEmpty(); }
};

// Splits a CSV file into records by the common rules, reading it in pieces: fields separated
// by commas, records by line breaks (CR LF, LF or CR); a field in double quotes may hold
// commas, line breaks and doubled double quotes, which stand for one. A quote inside an
// unquoted field and text after a closing quote on the same line are malformed: such a record
// is given with its error and reading goes on at the next line. A quote left open, a quoted
// field that runs over lines and then goes on past its closing quote, and a NUL byte are fatal.
// Lines with nothing on them are passed over. A record longer than kMostRecordBytes is fatal.
//
// The bytes are read as they are: commas, quotes and line breaks are ASCII, and no byte of a
// UTF-8 or code page 932 character other than ASCII itself falls below 0x40, so one split
// serves either encoding.
class CsvReader {
public:
    // Reads from device, which must be open; the reader does not own it.
    explicit CsvReader(QIODevice& device, qsizetype pieceSize = kPieceSize);
    // Reads a text that is all in memory.
    explicit CsvReader(QByteArrayView text);

    // The next record; false at the end of the file, or when it could not be read (readError()).
    bool next(CsvRecord& record);
    // How far reading has come, in bytes of the file.
    qint64 position() const { return consumed_ + qint64(pos_); }
    // The device's error when reading failed; empty otherwise.
    QString readError() const { return readError_; }

    static constexpr qsizetype kPieceSize = 1 << 20;
    // No record (one line, or the lines of a quoted field) is longer: a longer one is given as
    // a fatal error. More than any record of a register holds, and a bound on what is kept in
    // memory.
    static constexpr qsizetype kMostRecordBytes = qsizetype(32) << 20;
    // What the error of a record too long says, the line it begins on named.
    static QString tooLong(int line);

private:
    enum class Parse { Done, NeedMore };
    Parse parse(CsvRecord& record);
    // Drops what has been read from the front of the buffer and reads the next piece after the
    // rest; at the end of the device sets eof_.
    void refill();
    bool atEnd() const { return pos_ >= buffer_.size() && eof_; }
    // Makes record the fatal error of a record too long that begins on line.
    void refuseTooLong(CsvRecord& record, int line);

    QIODevice* device_ = nullptr;
    qsizetype pieceSize_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qint64 consumed_ = 0; // bytes dropped from the front of the buffer
    bool eof_ = false;
    int line_ = 1;
    QString readError_;
    std::string unquoted_; // fields that held doubled quotes, made single
};
