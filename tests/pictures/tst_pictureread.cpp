/*
 * Checks that pictures are recognised by their leading bytes, that oversized or unreadable input
 * is refused cheaply, and that only paths really inside a folder pass. Table rows supply crafted
 * bytes or the name of a special file, and the test functions run them through PictureFormat,
 * PictureRead and ThumbnailFile and compare the outcome with the row. The memory check measures
 * growth from a peak recorded before the first test. That peak belongs to the whole process and
 * never falls, so the order of the tests matters.
 */
#include "pictures/PictureFormat.h"
#include "pictures/PictureRead.h"
#include "pictures/ThumbnailFile.h"
#include "support/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace picturefixtures;
using Problem = PictureRead::Problem;

namespace {

// The most memory this process has held at once so far, in bytes (0 where it cannot be told).
qint64 peakMemory() {
#ifdef Q_OS_UNIX
    rusage usage{};
    // This is a high-water mark: memory freed again still counts, so even a short-lived large
    // allocation shows up in a later reading.
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
#else
    return 0;
#endif
}

// Returns void because QVERIFY and QCOMPARE by default leave the function with a bare return. A
// failure here marks the running test as failed, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestPictureRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { startPeak_ = peakMemory(); }

    void kindIsToldByTheFirstBytes_data();
    void kindIsToldByTheFirstBytes();
    void hostilePicturesAreRefusedWithinMemory_data();
    void hostilePicturesAreRefusedWithinMemory();
    // Qt Test runs the slots in the order declared. This test holds a 6000x4000 image, about 96 MB
    // at four bytes a pixel, which would count towards the peak if it ran before the memory check.
    void largePhotoIsDecodedReduced();
    void onlyFilesInsideTheFolderCount();

private:
    // Stays 0 where the peak cannot be told, which switches the memory check off.
    qint64 startPeak_ = 0;
};

void TestPictureRead::kindIsToldByTheFirstBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::newRow("JPEG") << encoded(marked({8, 8}), "JPEG") << "jpg"
                          << "JPEG";
    QTest::newRow("PNG") << encoded(marked({8, 8}), "PNG") << "png"
                         << "PNG";
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first one, after 7 of the 10 bytes.
    QTest::newRow("GIF") << QByteArray("GIF89a\x01\0\x01\0", 10) << "gif"
                         << "GIF";
    QTest::newRow("WebP") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "webp"
                          << "WebP";
    // The literal is split after \x18 because the f of ftyp is a hex digit and would be read as
    // part of the escape. The box size 0x18 equals the 24 bytes given.
    QTest::newRow("HEIC from a phone") << QByteArray("\0\0\0\x18"
                                                     "ftypheic\0\0\0\0mif1heic",
                                                     24)
                                       << "heic"
                                       << "HEIC";
    QTest::newRow("AVIF") << QByteArray("\0\0\0\x1c"
                                        "ftypavif\0\0\0\0",
                                        16)
                          << "avif"
                          << "AVIF";
    QTest::newRow("TIFF") << QByteArray("II*\0\x08\0\0\0", 8) << "tif"
                          << "TIFF";
    QTest::newRow("an error page") << QByteArray("<html>sorry</html>") << "bin" << QStringLiteral("不明");
    QTest::newRow("nothing") << QByteArray() << "bin" << QStringLiteral("不明");
}

void TestPictureRead::kindIsToldByTheFirstBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    const PictureFormat::Kind kind = PictureFormat::sniff(bytes.left(PictureFormat::kHeadBytes));
    QCOMPARE(kind.extension, extension);
    QCOMPARE(kind.name, name);
    // A format without a reader here is told by its name, never decoded as something else.
    const PictureRead::Picture picture = PictureRead::decode(bytes);
    // canDecode decides at run time whether a row gets here, so the table holds with or without a
    // reader for a format such as HEIC.
    if (kind.isKnown() && !PictureFormat::canDecode(kind)) {
        QVERIFY(!picture.isShown());
        QCOMPARE(picture.problem, Problem::Unsupported);
        QCOMPARE(picture.message(), QStringLiteral("この形式の画像は表示できません（%1）").arg(name));
    }
}

void TestPictureRead::hostilePicturesAreRefusedWithinMemory_data() {
    QTest::addColumn<QString>("kind"); // how the file is made
    QTest::addColumn<QByteArray>("bytes");
    // Carried as an int, so a failed comparison prints the number of the problem.
    QTest::addColumn<int>("problem");
    const QByteArray small = encoded(marked({16, 16}), "JPEG");
    const QByteArray progressive = encoded(marked({16, 16}), "JPEG", true);
    QTest::newRow("progressive JPEG declaring 30000x30000")
        << "file" << declaringSize(progressive, {30000, 30000}) << int(Problem::TooManyPixels);
    QTest::newRow("baseline JPEG declaring 30000x30000")
        << "file" << declaringSize(small, {30000, 30000}) << int(Problem::TooManyPixels);
    // These 64 million pixels are refused, while largePhotoIsDecodedReduced expects a baseline
    // JPEG of 108 million to be accepted: the limit depends on the encoding too. A progressive
    // decoder has to hold the coefficients of the whole picture, even for a reduced result.
    QTest::newRow("progressive JPEG declaring 8000x8000")
        << "file" << declaringSize(progressive, {8000, 8000}) << int(Problem::TooManyPixels);
    QTest::newRow("PNG declaring 65535x65535")
        << "file" << pngDeclaring({65535, 65535}) << int(Problem::TooManyPixels);
    QTest::newRow("PNG declaring 8000x8000")
        << "file" << pngDeclaring({8000, 8000}) << int(Problem::TooManyPixels);
    QTest::newRow("a file larger than a download may be")
        << "oversized" << QByteArray() << int(Problem::TooLarge);
    QTest::newRow("a folder") << "folder" << QByteArray() << int(Problem::NotAFile);
#ifdef Q_OS_UNIX
    // Reading /dev/zero never reaches an end, and opening a pipe for reading waits for a writer,
    // so these rows pass only if the file type is checked before any content is read.
    QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray() << int(Problem::NotAFile);
    QTest::newRow("a pipe nobody writes") << "fifo" << QByteArray() << int(Problem::NotAFile);
    QTest::newRow("a link to /dev/zero") << "link" << QByteArray() << int(Problem::NotAFile);
#endif
}

void TestPictureRead::hostilePicturesAreRefusedWithinMemory() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, problem);
    QTemporaryDir dir;
    QString path = dir.filePath("picture.jpg");
    if (kind == "file") {
        writeFile(path, bytes);
    } else if (kind == "oversized") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(file.resize(PictureRead::maxFileBytes() + 1)); // sparse: no disk is filled
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "/dev/zero") {
        path = kind;
#ifdef Q_OS_UNIX
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "link") {
        QVERIFY(QFile::link("/dev/zero", path));
#endif
    }
    // The viewer's full size and the thumbnail's: neither decodes, and neither waits.
    for (const int edge : {0, 128}) {
        const PictureRead::Picture picture = PictureRead::readAndDecode(path, edge);
        QVERIFY(!picture.isShown());
        QCOMPARE(int(picture.problem), problem);
        QVERIFY(!picture.message().isEmpty());
    }
    QVERIFY(ThumbnailFile::make(path, dir.filePath("cache"), 64).isNull());
    // Only these rows carry bytes of their own. The header alone must lead to the same problem as
    // reading the file.
    if (kind == "file") {
        const PictureRead::Picture header = PictureRead::inspect(bytes);
        QCOMPARE(int(header.problem), problem);
    }
    // Decoding any of them would take gigabytes; the peak stays where it was, give or take.
    if (startPeak_ > 0)
        QVERIFY2(peakMemory() - startPeak_ < 256LL * 1024 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 MB").arg((peakMemory() - startPeak_) >> 20)));
}

// An honest large photo: decoded at a reduced size directly, upright, for the thumbnail and for
// the box; a 108 million pixel one is decoded at a half for the viewer's full size.
void TestPictureRead::largePhotoIsDecodedReduced() {
    // Orientation 6 means the stored picture needs a quarter turn clockwise, so 4000x6000 in the
    // file is shown as 6000x4000.
    const QByteArray photo = orientedJpeg(marked({6000, 4000}), 6);
    PictureRead::Picture thumbnail = PictureRead::decode(photo, 128);
    QVERIFY(thumbnail.isShown());
    // The edge bounds the longer side after the turn: 128 * 4000 / 6000 is 85.3, hence 85.
    QCOMPARE(thumbnail.image.size(), QSize(128, 85));
    // The size would be the same after a turn the wrong way; the marker tells the two apart.
    QVERIFY(markerOnTop(thumbnail.image));
    PictureRead::Picture full = PictureRead::decode(photo);
    QCOMPARE(full.image.size(), QSize(6000, 4000));
    QVERIFY(markerOnTop(full.image));
    QCOMPARE(full.declared, QSize(4000, 6000)); // as the camera stored it, on its side

    // The image data is still that of a 16x16 picture, so this is only inspected, not decoded.
    const QByteArray huge = declaringSize(encoded(marked({16, 16}), "JPEG"), {12000, 9000});
    const PictureRead::Picture header = PictureRead::inspect(huge);
    QCOMPARE(header.problem, Problem::None);
    QCOMPARE(header.declared, QSize(12000, 9000));
}

void TestPictureRead::onlyFilesInsideTheFolderCount() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("register");
    QVERIFY(QDir().mkpath(folder + "/削除済み"));
    writeFile(folder + "/a.jpg", "x");
    writeFile(folder + "/削除済み/b.jpg", "x");
    writeFile(dir.filePath("outside.jpg"), "x");
    QVERIFY(PictureRead::isInFolder(folder, folder + "/a.jpg"));
    QVERIFY(PictureRead::isInFolder(folder, folder + "/削除済み/b.jpg"));
    QVERIFY(!PictureRead::isInFolder(folder, dir.filePath("outside.jpg")));
    // The text begins with the folder's path yet leads out of it, so comparing the strings as
    // given would not do.
    QVERIFY(!PictureRead::isInFolder(folder, folder + "/../outside.jpg"));
    QVERIFY(!PictureRead::isInFolder(folder, folder));
    QVERIFY(!PictureRead::isInFolder(dir.filePath("reg"), dir.filePath("register/a.jpg"))); // a prefix only
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(dir.filePath("outside.jpg"), folder + "/link.jpg"));
    // The link's own name lies in the folder, but what counts is where it points.
    QVERIFY(!PictureRead::isInFolder(folder, folder + "/link.jpg"));
#endif
    // An empty folder must match nothing, although an empty string is a prefix of every path.
    QVERIFY(!PictureRead::isInFolder(QString(), folder + "/a.jpg"));
}

// Starts a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPictureRead)
#include "tst_pictureread.moc"
