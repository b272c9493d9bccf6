#include "exchange/CodePage932Decoder.h"
#include "exchange/CsvEncodingScan.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr qsizetype kMiB = qsizetype(1) << 20;

// Lines "k<n>,<text>\r\n" for n from 1; the line numbered `badLine` gets `bad` after its text.
QByteArray lines(int count, const QByteArray& text, int badLine = 0, const QByteArray& bad = {}) {
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += "k" + QByteArray::number(n) + "," + text + (n == badLine ? bad : QByteArray()) + "\r\n";
    return out;
}

const QByteArray kCp932Text = "\x8C\xC0\x92\xE8\x81\x60\xB1"; // 限定～ｱ
const QByteArray kUtf8Text = "\xEF\xBD\xB1"; // ｱ: a pair that code page 932 leaves undefined
const QByteArray kCp932Broken = "\x81 ";     // a lead byte before a space
const QByteArray kUtf8Broken = "\xC0\xAF";   // an overlong sequence
} // namespace

class TestCsvEncodingScan : public QObject {
    Q_OBJECT
private slots:
    void findsTheFirstBadLine_data();
    void findsTheFirstBadLine();
    void longLinesSpanningManyPieces_data();
    void longLinesSpanningManyPieces();
};

void TestCsvEncodingScan::findsTheFirstBadLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("utf8Line");  // 0: valid throughout
    QTest::addColumn<int>("cp932Line"); // 0: valid throughout
    // Parts meant to start inside two-byte characters start after the next line break.
    QTest::newRow("code page 932 throughout") << lines(3000, kCp932Text) << qint64(0) << 1 << 0;
    QTest::newRow("code page 932 broken in a late part")
        << lines(3000, kCp932Text, 2500, kCp932Broken) << qint64(0) << 1 << 2500;
    QTest::newRow("UTF-8 broken in a late part")
        << lines(3000, "plain") + lines(10, kUtf8Text, 7, kUtf8Broken) << qint64(0) << 3007 << 3001;
    QTest::newRow("after a byte-order mark")
        << "\xEF\xBB\xBF" + lines(3000, "plain", 2999, kUtf8Broken) << qint64(3) << 2999 << 0;
    // One long line: the later parts find no line break to start after.
    QTest::newRow("no line break") << "k1," + QByteArray(100000, 'a') + kCp932Broken << qint64(0) << 1 << 1;
    // Lines are counted in pieces of a MiB: a CR LF or a lone CR across their edge is one break.
    QTest::newRow("CR LF across a piece's edge")
        << QByteArray(kMiB - 1, 'a') + "\r\n" + kUtf8Broken << qint64(0) << 2 << 0;
    QTest::newRow("lone CR at a piece's edge")
        << QByteArray(kMiB - 1, 'a') + "\r" + kUtf8Broken << qint64(0) << 2 << 0;
    QTest::newRow("lone CR ending a piece, LF after the next")
        << QByteArray(kMiB - 1, 'a') + "\rb\n" + kUtf8Broken << qint64(0) << 3 << 0;
}

// In parts on several threads the scan finds what one pass over the whole file finds.
void TestCsvEncodingScan::findsTheFirstBadLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    QFETCH(int, utf8Line);
    QFETCH(int, cp932Line);
    const CodePage932Decoder cp932;
    QVERIFY(cp932.isValid());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    writeFile(path, bytes);
    const std::atomic<bool> stop = false;
    for (const CsvScanParts parts :
         {CsvScanParts{1, kMiB * 1024}, CsvScanParts{4, 4096}, CsvScanParts{3, 20000}}) {
        const CsvEncodingScan scan = CsvEncodingScan::run(path, offset, cp932, stop, parts);
        const QByteArray which = "threads " + QByteArray::number(parts.threads);
        QVERIFY2(scan.readError.isEmpty(), which.constData());
        QVERIFY2(scan.utf8BadLine.value_or(0) == utf8Line,
                 which + ": UTF-8 line " + QByteArray::number(scan.utf8BadLine.value_or(0)));
        QVERIFY2(scan.cp932BadLine.value_or(0) == cp932Line,
                 which + ": code page 932 line " + QByteArray::number(scan.cp932BadLine.value_or(0)));
    }
}

void TestCsvEncodingScan::longLinesSpanningManyPieces_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("utf8Line");
    QTest::addColumn<int>("cp932Line");
    QTest::addColumn<int>("tooLongLine"); // 0: scanned to the end
    // 24 MiB in one line, bytes below 0x40 (commas) in it: read in pieces cut after them.
    QTest::newRow("one long line with commas")
        << "h\r\n" + QByteArray("abcdefg,").repeated(3 << 20) + kCp932Broken + "\r\nlast\r\n"
        << 2 << 2 << 0;
    // 24 MiB without a single byte below 0x40: no place to cut, kept whole but read once.
    QTest::newRow("one long line of kana without a place to cut")
        << "h\r\n" + QByteArray("\xEF\xBD\xB1").repeated(8 << 20) + kUtf8Broken + "\r\nlast\r\n"
        << 2 << 2 << 0;
    // Longer than any line that is read: the scan stops there instead of holding it all.
    QTest::newRow("a stretch past the longest line")
        << "h\r\nk1,a\r\n" + QByteArray(40 << 20, 'x') + kUtf8Broken + "\r\n"
        << 0 << 0 << 3;
}

// However long a line, each byte is read once and what is held stays bounded; the lines found
// are those of one pass over the whole file.
void TestCsvEncodingScan::longLinesSpanningManyPieces() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, utf8Line);
    QFETCH(int, cp932Line);
    QFETCH(int, tooLongLine);
    const CodePage932Decoder cp932;
    QVERIFY(cp932.isValid());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    writeFile(path, bytes);
    bytes.clear();
    const std::atomic<bool> stop = false;
    for (const CsvScanParts parts : {CsvScanParts{1, kMiB * 1024}, CsvScanParts{3, 4096}}) {
        const CsvEncodingScan scan = CsvEncodingScan::run(path, 0, cp932, stop, parts);
        const QByteArray which = "threads " + QByteArray::number(parts.threads);
        QVERIFY2(scan.readError.isEmpty(), which.constData());
        QVERIFY2(scan.tooLongLine.value_or(0) == tooLongLine,
                 which + ": too long at " + QByteArray::number(scan.tooLongLine.value_or(0)));
        QVERIFY2(scan.utf8BadLine.value_or(0) == utf8Line,
                 which + ": UTF-8 line " + QByteArray::number(scan.utf8BadLine.value_or(0)));
        QVERIFY2(scan.cp932BadLine.value_or(0) == cp932Line,
                 which + ": code page 932 line " + QByteArray::number(scan.cp932BadLine.value_or(0)));
    }
}

QTEST_GUILESS_MAIN(TestCsvEncodingScan)
#include "tst_csvencodingscan.moc"
