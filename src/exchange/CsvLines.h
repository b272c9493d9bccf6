#pragma once

#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvReader.h"
#include "store/DbMNG.h"

#include <array>
#include <string>

class QFile;

// Opens a CSV file and passes over a UTF-8 byte-order mark; bom tells whether there was one.
WorkResult openCsvFile(QFile& file, bool& bom);

// What an import says when the file is not what it was when it was read.
QString csvChangedMessage();

// One line of a CSV file after its header: a row in table order, or why it is not one.
struct CsvLine {
    enum class Kind { Row, Refused, Fatal, End };
    Kind kind = Kind::End;
    int line = 0;
    QString reason;
    // In table order, the file's own bytes; empty where the file has no such column.
    std::array<QByteArrayView, DbMNG::CULUM_MAX_NUM> values;
};

// The lines of a file as both readings of an import see them, so that the write refuses exactly
// the lines that the read listed.
class CsvLines {
public:
    // target: for each column of the file, the record table column it fills, or -1.
    CsvLines(CsvReader& reader, const std::vector<int>& target) : reader_(reader), target_(target) {}

    // The next line; its views stay valid until the next call.
    void next(CsvLine& out);
    const CsvRecord& record() const { return record_; }

private:
    CsvReader& reader_;
    const std::vector<int>& target_;
    CsvRecord record_;
};

// Turns the file's bytes into UTF-8 once its encoding is known.
class CsvTextDecoder {
public:
    explicit CsvTextDecoder(CsvImportPlan::Encoding encoding)
        : utf8_(encoding != CsvImportPlan::Encoding::CodePage932) {}

    // Appends the UTF-8 of bytes to out; false when they are not valid in the encoding.
    bool appendUtf8(QByteArrayView bytes, std::string& out) const;
    QString text(QByteArrayView bytes) const;

private:
    bool utf8_;
    CodePage932Decoder cp932_;
};
