#include "exchange/CsvExport.h"
#include "exchange/CsvShiftJisEncoder.h"
#include "store/DBRecord.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
DBRecord row(const QStringList& values) {
    DBRecord r(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        r.setItems(i, values.at(i));
    return r;
}

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void encodesCodePage932_data();
    void encodesCodePage932();
    void writesTheExpectedBytes();
    void writesRowsBeyondOnePiece();
    void writesAHeaderOnlyWithoutRows();
    void writesTheGivenRowOrder();
    void failsWithAReason_data();
    void failsWithAReason();
    void fullDeviceLeavesTheEarlierFile();
};

void TestCsvExport::encodesCodePage932_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("expected");
    // Where plain Shift_JIS and code page 932 part ways.
    QTest::newRow("fullwidth tilde") << QByteArray("～") << QByteArray("\x81\x60");
    QTest::newRow("circled one") << QByteArray("①") << QByteArray("\x87\x40");
    QTest::newRow("IBM extension") << QByteArray("髙") << QByteArray("\xFB\xFC");
    QTest::newRow("fullwidth minus") << QByteArray("－") << QByteArray("\x81\x7C");
    // The same characters in their JIS code points, as text from other systems holds them.
    QTest::newRow("JIS code points") << QByteArray("〜‖−¢£¬—")
                                     << QByteArray(
                                            "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C");
    QTest::newRow("ASCII as it is") << QByteArray("a\\~\x7F") << QByteArray("a\\~\x7F");
    // Control characters are their own bytes beside Japanese text too, and wherever a run of
    // ASCII after it ends (the encoder hands 64 ASCII bytes in a row to the plain copy).
    QTest::newRow("controls inside Japanese")
        << QByteArray("あ\x7F\x1A\x1C\tい") << QByteArray("\x82\xA0\x7F\x1A\x1C\t\x82\xA2");
    for (int before : {62, 63, 64}) {
        QTest::addRow("control after %d ASCII bytes", before + 1)
            << QByteArray("あ" + QByteArray(before, 'x') + "\x7F\x1Cい")
            << QByteArray("\x82\xA0" + QByteArray(before, 'x') + "\x7F\x1C\x82\xA2");
    }
    // Never a look-alike: the yen sign and the overline are not the backslash and tilde bytes;
    // U+0080 has no byte of its own (Windows' table gives it 80).
    QTest::newRow("no best fit") << QByteArray("¥‾\u0080") << QByteArray("???");
    QTest::newRow("half-width katakana") << QByteArray("ｱｰﾟ") << QByteArray("\xB1\xB0\xDF");
    // Invisible characters without a form are left out: soft hyphen, zero-width space, the
    // variation selectors of an emoji and of an ideograph.
    QTest::newRow("invisible characters")
        << QByteArray("a\u00AD\u200Bb❤\uFE0F葛\U000E0100") << QByteArray("ab?\x8A\x8B");
    // One "?" per character, for a surrogate pair too; never the FC FC of the default substitute.
    // Broken UTF-8: a cut sequence, bytes that never start one, an encoded surrogate.
    QTest::newRow("broken UTF-8") << QByteArray("\xE3\x81"
                                                "A\xFF\xC0\xAFあ\xED\xA0\x80x")
                                  << QByteArray("??A???\x82\xA0???x");
    QTest::newRow("no mapping") << QByteArray("한😀€") << QByteArray("???");
    // Long ASCII stretches between Japanese text take the path that skips conversion.
    QTest::newRow("mixed runs") << QByteArray("あ" + QByteArray(100, 'x') + "い<b>う</b>")
                                << QByteArray("\x82\xA0" + QByteArray(100, 'x') + "\x82\xA2<b>\x82\xA4</b>");
}

void TestCsvExport::encodesCodePage932() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, expected);
    CsvShiftJisEncoder encoder;
    QVERIFY(encoder.isValid());
    QByteArray out;
    encoder.encode(utf8, out);
    QCOMPARE(out.toHex(' '), expected.toHex(' '));
}

void TestCsvExport::writesTheExpectedBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const std::vector<DBRecord> rows = {
        row({QStringLiteral("a1"), QStringLiteral("限定\"品\""), QStringLiteral("1,2\n3")}),
        row({QStringLiteral("b2"), QString(), QStringLiteral("～①髙－")}),
        row({QStringLiteral("c3"), QStringLiteral("한x"), QStringLiteral("\"")}),
    };
    CsvExport csv;
    QVERIFY2(csv.write(path, {"AUCTIONID", "TITLE", "OTHER"}, rows, 3), qPrintable(csv.errorString()));

    const QByteArray expected = "\"AUCTIONID\",\"TITLE\",\"OTHER\"\r\n"
                                "\"a1\",\"\x8C\xC0\x92\xE8\"\"\x95\x69\"\"\",\"1,2\n3\"\r\n"
                                "\"b2\",\"\",\"\x81\x60\x87\x40\xFB\xFC\x81\x7C\"\r\n"
                                "\"c3\",\"?x\",\"\"\"\"\r\n";
    QCOMPARE(readAll(path).toHex(' '), expected.toHex(' '));
}

void TestCsvExport::writesRowsBeyondOnePiece() {
    // Several MB, so the text is converted and written in many pieces; each line must survive
    // the cuts whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    const QString description =
        QStringLiteral("<p>説明</p>") + QString(3000, QLatin1Char('x')) + QStringLiteral("①");
    std::vector<DBRecord> rows;
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        rows.push_back(row({QStringLiteral("タイトル"), description}));
    CsvExport csv;
    QVERIFY2(csv.write(path, {"TITLE", "DESCRIPTION"}, rows, 2), qPrintable(csv.errorString()));

    const QByteArray line = "\"\x83\x5E\x83\x43\x83\x67\x83\x8B\",\"<p>\x90\xE0\x96\xBE</p>" +
                            QByteArray(3000, 'x') + "\x87\x40\"\r\n";
    const QByteArray expected = "\"TITLE\",\"DESCRIPTION\"\r\n" + line.repeated(count);
    const QByteArray actual = readAll(path);
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(actual == expected);
}

// The rows in the order the list shows them, or only those a filter kept; an order that does not
// fit the rows is refused and leaves the earlier file.
void TestCsvExport::writesTheGivenRowOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const std::vector<DBRecord> rows = {row({"a"}), row({"b"}), row({"c"})};
    CsvExport csv;
    csv.setRowOrder({2, 0, 1});
    QVERIFY2(csv.write(path, {"ID"}, rows, 1), qPrintable(csv.errorString()));
    QCOMPARE(readAll(path), QByteArray("\"ID\"\r\n\"c\"\r\n\"a\"\r\n\"b\"\r\n"));

    const QString kept = dir.filePath(QStringLiteral("kept.csv"));
    csv.setRowOrder({2, 0});
    QVERIFY2(csv.write(kept, {"ID"}, rows, 1), qPrintable(csv.errorString()));
    QCOMPARE(readAll(kept), QByteArray("\"ID\"\r\n\"c\"\r\n\"a\"\r\n"));

    for (const std::vector<quint32>& wrong :
         {std::vector<quint32>{0, 1, 2, 0}, std::vector<quint32>{0, 1, 3}}) {
        csv.setRowOrder(wrong);
        QVERIFY(!csv.write(path, {"ID"}, rows, 1));
        QCOMPARE(csv.errorString(), QStringLiteral("出力する行の並び順が行の数と合いません。"));
        QCOMPARE(readAll(path), QByteArray("\"ID\"\r\n\"c\"\r\n\"a\"\r\n\"b\"\r\n"));
    }
}

void TestCsvExport::writesAHeaderOnlyWithoutRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    writeFile(path, "an earlier export that is longer than the new one\r\n");
    CsvExport csv;
    QVERIFY(csv.write(path, {"A", "B"}, {}, 2));
    QCOMPARE(readAll(path), QByteArray("\"A\",\"B\"\r\n"));
    // No column at all, as after a query that could not start: one empty line.
    QVERIFY(csv.write(path, {}, {}, 0));
    QCOMPARE(readAll(path), QByteArray("\r\n"));
}

void TestCsvExport::failsWithAReason_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("folder missing") << QStringLiteral("no/such/folder/out.csv");
    QTest::newRow("target is a folder") << QStringLiteral("sub");
}

void TestCsvExport::failsWithAReason() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    CsvExport csv;
    QVERIFY(!csv.write(dir.filePath(target), {"A"}, {row({"1"})}, 1));
    QVERIFY(!csv.errorString().isEmpty());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"sub"});
}

void TestCsvExport::fullDeviceLeavesTheEarlierFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray earlier = "\"A\"\r\n\"earlier\"\r\n";
    writeFile(path, earlier);
    std::vector<DBRecord> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(row({QString(10000, QLatin1Char('y'))}));

    CsvExport csv;
    bool written;
    {
        FileSizeLimit limit(64 * 1024);
        written = csv.write(path, {"A"}, rows, 1);
    }
    QVERIFY(!written);
    QVERIFY(!csv.errorString().isEmpty());
    QCOMPARE(readAll(path), earlier);
    // Nothing half-written stays behind beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"out.csv"});
#else
    QSKIP("needs a per-process file size limit");
#endif
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
