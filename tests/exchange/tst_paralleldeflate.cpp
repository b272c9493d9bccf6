#include "exchange/ParallelDeflate.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {
constexpr qsizetype kPiece = ParallelDeflate::kPieceBytes;

// A raw deflate stream inflated; empty with a failure noted when it is no whole stream, or
// bytes follow its end.
QByteArray inflated(const QByteArray& stream, QString& failure) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        failure = QStringLiteral("inflateInit2");
        return {};
    }
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    if (rc != Z_STREAM_END)
        failure = QStringLiteral("the stream does not end: %1").arg(rc);
    else if (z.avail_in != 0)
        failure = QStringLiteral("%1 bytes after the stream's end").arg(z.avail_in);
    inflateEnd(&z);
    return out;
}

// Text whose repeats reach back across the pieces' boundaries, so that a piece compresses well
// only with the end of the one before as its dictionary.
QByteArray repeatingText(qsizetype size) {
    QByteArray unit;
    QRandomGenerator random(7);
    while (unit.size() < 20000)
        unit.append(char('a' + random.bounded(26)));
    QByteArray text;
    while (text.size() < size)
        text.append(unit);
    text.truncate(size);
    return text;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The whole stream, asked for in reads of an odd size as the zip library's copy asks.
QByteArray readStream(ParallelDeflate& deflate) {
    QByteArray stream;
    QByteArray buffer(8191, Qt::Uninitialized);
    qint64 n;
    while ((n = deflate.read(buffer.data(), buffer.size())) > 0)
        stream.append(buffer.constData(), qsizetype(n));
    return n == 0 ? stream : QByteArray("<read failed>");
}

QByteArray oneStream(const QByteArray& input) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(input.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}
} // namespace

class TestParallelDeflate : public QObject {
    Q_OBJECT
private slots:
    void givesTheFileBack_data();
    void givesTheFileBack();
    void missingFileDoesNotOpen();
};

void TestParallelDeflate::givesTheFileBack_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("threads");
    QTest::newRow("empty") << QByteArray() << 2;
    QTest::newRow("less than a piece") << repeatingText(1000) << 2;
    QTest::newRow("one piece exactly") << repeatingText(kPiece) << 2;
    QTest::newRow("pieces and a part, one thread") << repeatingText(kPiece * 7 / 2) << 1;
    QTest::newRow("pieces and a part, four threads") << repeatingText(kPiece * 7 / 2) << 4;
    QTest::newRow("more pieces than are ahead") << repeatingText(kPiece * 12 + 5) << 2;
    // Deflated, random bytes grow: the output of a piece outgrows its first room.
    QTest::newRow("random bytes") << randomBytes(kPiece * 2 + 77) << 3;
}

// The pieces joined are one stream that inflates to the file; the checksum and size are the
// whole file's.
void TestParallelDeflate::givesTheFileBack() {
    QFETCH(QByteArray, content);
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.gvb"));
    writeFile(path, content);

    ParallelDeflate deflate(path, 1, threads);
    QVERIFY2(deflate.open(), qPrintable(deflate.errorString()));
    const QByteArray stream = readStream(deflate);
    QString failure;
    const QByteArray back = inflated(stream, failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(back == content);
    QCOMPARE(deflate.size(), quint64(content.size()));
    QCOMPARE(deflate.crc(),
             quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size()))));
    // With the dictionaries the pieces compress about as well as the file in one go.
    QVERIFY2(stream.size() <= oneStream(content).size() * 11 / 10 + 1024,
             qPrintable(QStringLiteral("%1 against %2").arg(stream.size()).arg(oneStream(content).size())));

    // Opened again, it gives the same stream from the start.
    QVERIFY(deflate.open());
    QVERIFY(readStream(deflate) == stream);
}

void TestParallelDeflate::missingFileDoesNotOpen() {
    QTemporaryDir dir;
    ParallelDeflate deflate(dir.filePath(QStringLiteral("gone.gvb")), 1);
    QVERIFY(!deflate.open());
    QVERIFY(!deflate.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestParallelDeflate)
#include "tst_paralleldeflate.moc"
