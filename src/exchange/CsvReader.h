#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// One record of a CSV text: its fields, or why it could not be read.
struct CsvRecord {
    int line = 0; // the line it begins on, counting from 1
    QStringList fields;
    QString error; // empty for a well-formed record

    bool isMalformed() const { return !error.isEmpty(); }
};

// Splits a CSV text into records by the common rules: fields separated by commas, records by
// line breaks (CR LF, LF or CR); a field in double quotes may hold commas, line breaks and
// doubled double quotes, which stand for one. A quote inside an unquoted field, text after the
// closing quote and a quote left open are malformed; such a record is given with its error and
// reading goes on at the next line. Lines with nothing on them are passed over.
class CsvReader {
public:
    explicit CsvReader(QStringView text) : text_(text) {}

    // The next record; false at the end of the text.
    bool next(CsvRecord& record);
    // How far reading has come, in characters of the text.
    qsizetype position() const { return pos_; }

private:
    bool atLineBreak() const;
    // Steps over the line break at the current position and counts it.
    void takeLineBreak();
    // Passes over the rest of a malformed line, its line break included.
    void skipRestOfLine();

    QStringView text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};
