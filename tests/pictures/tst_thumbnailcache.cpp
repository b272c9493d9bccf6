#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailFile.h"
#include "support/SmallDisk.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kEdge = 64;

void writePicture(const QString& path, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // Uncompressed: a picture of the same dimensions has the same size whatever it shows.
    QVERIFY(image.save(path, "BMP"));
}

QStringList cachedFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files);
}

void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Asks the cache until it knows the file's thumbnail; the state it ends in, with the picture.
ThumbnailCache::State askUntilKnown(ThumbnailCache& cache, const QString& path, QImage* image) {
    ThumbnailCache::State state = cache.thumbnail(path, image);
    if (state == ThumbnailCache::State::Missing || state == ThumbnailCache::State::Pending) {
        QSignalSpy ready(&cache, &ThumbnailCache::ready);
        if (!QTest::qWaitFor([&] { return ready.contains(QVariantList{path}); }, 10000))
            return state;
        state = cache.thumbnail(path, image);
    }
    return state;
}

// The colour in the middle of a thumbnail.
QColor middle(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    // A thumbnail made once is read back from the cache folder by the next start; a change of
    // the file's size or of its time alone makes a new one, never the old picture.
    void keptByFileSizeAndTime_data();
    void keptByFileSizeAndTime();
    // Nothing readable as a picture: the thumbnail is told unreadable (the lists draw their
    // placeholder), and nothing is written to the cache folder.
    void unreadableFilesHaveNoThumbnail_data();
    void unreadableFilesHaveNoThumbnail();
    // Requests no longer wanted are dropped before they are made; the wanted ones are made.
    void onlyWantedRequestsAreMade();
    void fullDiskLeavesNoCachedFile();
};

void TestThumbnailCache::keptByFileSizeAndTime_data() {
    QTest::addColumn<bool>("sizeChanges");
    QTest::addColumn<bool>("timeChanges");
    QTest::newRow("size") << true << false;
    QTest::newRow("time") << false << true;
}

void TestThumbnailCache::keptByFileSizeAndTime() {
    QFETCH(bool, sizeChanges);
    QFETCH(bool, timeChanges);
    QTemporaryDir dir;
    const QString cacheFolder = dir.filePath("cache");
    const QString picture = dir.filePath("p.bmp");
    const QDateTime time = QDateTime::currentDateTime().addDays(-2);
    writePicture(picture, {400, 200}, Qt::blue);
    setModified(picture, time);
    const qint64 firstSize = QFileInfo(picture).size();

    QImage image;
    {
        ThumbnailCache first(cacheFolder, kEdge);
        QCOMPARE(first.thumbnail(picture), ThumbnailCache::State::Missing);
        QCOMPARE(askUntilKnown(first, picture, &image), ThumbnailCache::State::Ready);
    }
    QCOMPARE(image.size(), QSize(64, 32));
    QCOMPARE(middle(image), QColor(Qt::blue));
    const QStringList cached = cachedFiles(cacheFolder);
    QCOMPARE(cached.size(), 1);

    // The next start reads the kept one: marked here, so that a made one would tell apart.
    QImage marked(64, 32, QImage::Format_RGB32);
    marked.fill(Qt::yellow);
    QVERIFY(marked.save(QDir(cacheFolder).filePath(cached.first()), "PNG"));
    {
        ThumbnailCache second(cacheFolder, kEdge);
        QCOMPARE(askUntilKnown(second, picture, &image), ThumbnailCache::State::Ready);
    }
    QCOMPARE(middle(image), QColor(Qt::yellow));

    // Another picture under the same name: a size of its own, or only a time of its own.
    writePicture(picture, sizeChanges ? QSize(300, 300) : QSize(400, 200), Qt::red);
    setModified(picture, timeChanges ? time.addSecs(60) : time);
    QCOMPARE(QFileInfo(picture).size() != firstSize, sizeChanges);
    ThumbnailCache third(cacheFolder, kEdge);
    QCOMPARE(askUntilKnown(third, picture, &image), ThumbnailCache::State::Ready);
    QCOMPARE(middle(image), QColor(Qt::red));
    QCOMPARE(cachedFiles(cacheFolder).size(), 2);

    // Within one run, a forget makes the cache look at the file again.
    writePicture(picture, {100, 100}, Qt::green);
    QCOMPARE(third.thumbnail(picture, &image), ThumbnailCache::State::Ready);
    QCOMPARE(middle(image), QColor(Qt::red));
    third.forget();
    QCOMPARE(askUntilKnown(third, picture, &image), ThumbnailCache::State::Ready);
    QCOMPARE(middle(image), QColor(Qt::green));
}

void TestThumbnailCache::unreadableFilesHaveNoThumbnail_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // none: no such file
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::gray);
        image.save(&buffer, "JPG");
    }
    QTest::newRow("missing") << "gone.jpg" << QByteArray();
    QTest::newRow("empty") << "empty.jpg" << QByteArray("");
    QTest::newRow("text") << "note.jpg" << QByteArray("not a picture at all\n");
    QTest::newRow("cut off") << "cut.jpg" << jpeg.left(20);
    QTest::newRow("folder") << "folder.jpg" << QByteArray("<folder>");
}

void TestThumbnailCache::unreadableFilesHaveNoThumbnail() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString cacheFolder = dir.filePath("cache");
    ThumbnailCache cache(cacheFolder, kEdge);
    QImage image;
    QCOMPARE(askUntilKnown(cache, path, &image), ThumbnailCache::State::Unreadable);
    QVERIFY(image.isNull());
    QVERIFY(cachedFiles(cacheFolder).isEmpty());
    // Known now: it is not asked for again.
    QCOMPARE(cache.thumbnail(path), ThumbnailCache::State::Unreadable);
    QCOMPARE(cache.madePaths(), QStringList{path});
}

void TestThumbnailCache::onlyWantedRequestsAreMade() {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        writePicture(paths.last(), {300, 200}, QColor::fromHsv(i, 200, 200));
    }
    ThumbnailCache cache(dir.filePath("cache"), kEdge);
    for (const QString& path : paths)
        cache.thumbnail(path);
    // The list scrolled on: only the last rows are still on screen.
    const QSet<QString> wanted(paths.end() - 5, paths.end());
    cache.want(wanted);
    QVERIFY(QTest::qWaitFor([&] { return cache.isIdle(); }, 20000));
    const QSet<QString> made(cache.madePaths().begin(), cache.madePaths().end());
    QVERIFY(made.contains(wanted));
    QVERIFY2(made.size() < 50, qPrintable(QString::number(made.size())));
    // A dropped request is asked for again when its row comes back.
    QCOMPARE(cache.thumbnail(paths.first()),
             made.contains(paths.first()) ? ThumbnailCache::State::Ready : ThumbnailCache::State::Missing);
}

// A cache folder on a full disk: the thumbnail is made and shown all the same, and nothing is
// left under a cached name, neither an empty nor a cut-off picture that a later showing would
// take for the thumbnail.
void TestThumbnailCache::fullDiskLeavesNoCachedFile() {
    SmallDisk disk(64 * 1024);
    if (!disk.inChild())
        return disk.runInChild(QTest::currentTestFunction(), QTest::currentDataTag());
    QTemporaryDir dir;
    const QString picture = dir.filePath("noise.png");
    {
        // Noise: its thumbnail does not compress below what the disk has left.
        QImage noise(400, 400, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        QVERIFY(noise.save(picture, "PNG"));
    }
    const QString cacheFolder = QDir(disk.folder()).filePath("cache");
    QVERIFY(QDir().mkpath(cacheFolder));
    {
        QFile filler(QDir(disk.folder()).filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    for (int round = 0; round < 2; ++round) {
        const QImage image = ThumbnailFile::make(picture, cacheFolder, 200);
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(cachedFiles(cacheFolder), QStringList());
        QCOMPARE(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

QTEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
