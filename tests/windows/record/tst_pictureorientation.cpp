#include "RecordWindowSupport.h"
#include "pictures/PictureRead.h"
#include "pictures/ThumbnailFile.h"
#include "support/PictureFixtures.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"
#include "windows/record/GV010100.h"
#include "windows/record/PictureView.h"

#include <QDir>
#include <QImageReader>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace recordtest;
using namespace picturefixtures;

// Every kind of picture a record gets, along every way it comes in and is shown: fetched and
// saved, chosen from a local file, shown in the record window's box, in the viewer and as a
// thumbnail. Each is shown upright (the red marker at the top) and whole; a JPEG is stored byte
// for byte, another format that can be decoded as JPEG, and one that cannot be decoded here is
// stored as it came under its own extension and shown as a grey box that names its format.

namespace {

const QSize kUpright(64, 48);

struct Picture {
    QByteArray bytes;
    bool jpeg = false;     // kept byte for byte
    QString unshownFormat; // a format that cannot be shown here (empty: shown)
    QString extension;     // of the stored file
};

std::optional<Picture> picture(const QString& kind) {
    if (kind == "EXIF 1" || kind == "EXIF 3" || kind == "EXIF 6" || kind == "EXIF 8")
        return Picture{orientedJpeg(marked(kUpright), kind.right(1).toInt()), true, {}, "jpg"};
    if (kind == "progressive EXIF 6")
        return Picture{orientedJpeg(marked(kUpright), 6, true), true, {}, "jpg"};
    if (kind == "CMYK")
        return Picture{cmykJpeg(), true, {}, "jpg"};
    if (kind == "6000x4000 EXIF 6")
        return Picture{orientedJpeg(marked({6000, 4000}), 6), true, {}, "jpg"};
    if (kind == "PNG named .jpg")
        return Picture{encoded(marked(kUpright), "PNG"), false, {}, "jpg"};
    if (kind == "WebP named .jpg") {
        if (!QImageReader::supportedImageFormats().contains("webp"))
            return std::nullopt;
        return Picture{encoded(marked(kUpright), "WEBP"), false, {}, "jpg"};
    }
    // A phone's HEIC: no reader for it here.
    return Picture{QByteArray("\0\0\0\x18"
                              "ftypheic\0\0\0\0mif1heic",
                              24) +
                       QByteArray(200, 'h'),
                   false, "HEIC", "heic"};
}

// What a box shows of the picture: upright and whole, or the grey box naming the format.
void checkShown(PictureBox* box, const Picture& expected) {
    QTRY_VERIFY(box->state() == PictureBox::State::Shown || box->state() == PictureBox::State::Failed);
    if (!expected.unshownFormat.isEmpty()) {
        QCOMPARE(box->state(), PictureBox::State::Failed);
        QCOMPARE(box->failureText(),
                 QStringLiteral("この形式の画像は表示できません（%1）").arg(expected.unshownFormat));
        return;
    }
    QCOMPARE(box->state(), PictureBox::State::Shown);
    QVERIFY(markerOnTop(box->image()));
    QVERIFY(box->image().width() > box->image().height()); // landscape, as taken
    // Whole: the picture is drawn inside the box.
    const QRect drawn = box->pictureRect();
    QVERIFY2(box->rect().contains(drawn), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                         .arg(drawn.width())
                                                         .arg(drawn.height())
                                                         .arg(box->width())
                                                         .arg(box->height())));
}

// The stored file: the bytes as they came for a JPEG, else upright as JPEG, or as they came
// under their own extension.
void checkStored(const QString& folder, const QString& name, const Picture& expected) {
    QCOMPARE(QFileInfo(name).suffix(), expected.extension);
    const QByteArray stored = readAll(QDir(folder).filePath(name));
    if (expected.jpeg || !expected.unshownFormat.isEmpty()) {
        QVERIFY(stored == expected.bytes);
        return;
    }
    QCOMPARE(PictureFormat::sniff(stored.left(PictureFormat::kHeadBytes)).reader, QByteArray("jpeg"));
    QVERIFY(markerOnTop(PictureRead::decode(stored).image));
}

} // namespace

class TestPictureOrientation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void eachPictureAlongEachPath_data();
    void eachPictureAlongEachPath();
    void viewerZooms();
    void viewerKeepsItsSize();
};

void TestPictureOrientation::eachPictureAlongEachPath_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    for (const char* kind : {"EXIF 1", "EXIF 3", "EXIF 6", "EXIF 8", "progressive EXIF 6", "CMYK",
                             "PNG named .jpg", "WebP named .jpg", "6000x4000 EXIF 6", "HEIC"})
        for (const char* path : {"fetch save", "local picture", "picture box", "viewer", "thumbnail"})
            QTest::addRow("%s, %s", kind, path) << QString::fromLatin1(kind) << QString::fromLatin1(path);
}

void TestPictureOrientation::eachPictureAlongEachPath() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    const std::optional<Picture> expected = picture(kind);
    if (!expected)
        QSKIP("WebP needs the toolkit's image format plugins (qt6-image-formats-plugins), which this build "
              "has not");
    TempDatabase db;
    db.createTable();
    const QString folder = QDir(db.folder()).filePath("register");
    RecordingDialogs dialogs;

    if (path == "fetch save") {
        LoopbackHttpServer server;
        useService(server);
        server.route("/img/p.jpg", 200, "image/jpeg", expected->bytes);
        Auction auction = sampleAuction("a1");
        auction.images = {server.url("/img/p.jpg")};
        serve(server, auction);
        GV010000 window;
        fetch(window, "a1");
        checkShown(box(window, 1), *expected);
        QFile::remove(db.path());
        dialogs.answerFileDialogs({db.path()});
        dialogs.answerMessages({Msg::Answer::Ok});
        save(window);
        QVERIFY2(dialogs.lastMessage().text.startsWith(QStringLiteral("保存しました。")),
                 qPrintable(dialogs.lastMessage().text));
        const auto row = db.row("a1");
        QVERIFY(row && row->at(19));
        checkStored(folder, *row->at(19), *expected);
        // The save's report names a picture it could not show.
        QCOMPARE(dialogs.lastMessage().text.contains(*row->at(19)), !expected->unshownFormat.isEmpty());
        checkShown(box(window, 1), *expected); // shown again from the stored file
        return;
    }
    if (path == "local picture") {
        QTemporaryDir source;
        const QString file = source.filePath("photo.jpg");
        writeFile(file, expected->bytes);
        GV010000 window(GV010000::NewRecord::Manual);
        edit(window, "auctionIdEdit")->setText("m1");
        dialogs.answerFileDialogs({file});
        child<QTabWidget>(window, "imageTabs")->setCurrentIndex(0);
        child<QAction>(window, "openImageAction")->trigger();
        if (!dialogs.messages.isEmpty())
            QFAIL(qPrintable(dialogs.lastMessage().text));
        checkShown(box(window, 1), *expected);
        dialogs.answerFileDialogs({db.path()});
        dialogs.answerMessages({Msg::Answer::Ok});
        save(window);
        QVERIFY2(dialogs.lastMessage().text.startsWith(QStringLiteral("保存しました。")),
                 qPrintable(dialogs.lastMessage().text));
        const auto row = db.row("m1");
        QVERIFY(row && row->at(19));
        checkStored(folder, *row->at(19), *expected);
        return;
    }
    // A stored row naming the file in the register's picture folder.
    const QString name = QStringLiteral("s1_1.") + expected->extension;
    writeFile(QDir(folder).filePath(name), expected->bytes);
    db.insertRow(storedRow("s1", {name, "", ""}));
    if (path == "picture box") {
        GV010000 window(db.path(), "s1");
        checkShown(box(window, 1), *expected);
    } else if (path == "viewer") {
        GV010100 viewer(ImageList{name, std::nullopt, std::nullopt}, folder);
        viewer.show();
        checkShown(viewer.pictureBox(0), *expected);
        if (expected->unshownFormat.isEmpty())
            QVERIFY(viewer.pictureView(0)->shownScale() <= 1.0); // opened fitted
    } else {
        QTemporaryDir cache;
        const QImage thumbnail = ThumbnailFile::make(QDir(folder).filePath(name), cache.path(), 64);
        QCOMPARE(thumbnail.isNull(), !expected->unshownFormat.isEmpty());
        if (!thumbnail.isNull()) {
            QVERIFY(markerOnTop(thumbnail));
            QVERIFY(thumbnail.width() <= 64 && thumbnail.height() <= 64);
        }
    }
}

// The viewer opens a large photo fitted to its window, shows it at 100 % with scroll bars,
// zooms in and out by steps (keys and Ctrl+wheel) and fits it again.
void TestPictureOrientation::viewerZooms() {
    QTemporaryDir dir;
    writeFile(dir.filePath("big.jpg"), orientedJpeg(marked({3000, 2000}), 6));
    GV010100 viewer(ImageList{QStringLiteral("big.jpg"), std::nullopt, std::nullopt}, dir.path());
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    PictureView* view = viewer.pictureView(0);
    QTRY_COMPARE(view->box()->state(), PictureBox::State::Shown);
    const double fitted = view->shownScale();
    QVERIFY(fitted > 0 && fitted < 0.5);
    QVERIFY(!view->zoom());

    viewer.actualSize();
    QCOMPARE(view->shownScale(), 1.0);
    QCOMPARE(view->box()->size(), QSize(3000, 2000));
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    QVERIFY(view->verticalScrollBar()->maximum() > 0);

    QTest::keyClick(&viewer, Qt::Key_Plus);
    QCOMPARE(view->shownScale(), PictureView::kStep);
    QTest::keyClick(&viewer, Qt::Key_Minus);
    QCOMPARE(view->shownScale(), 1.0);
    QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->shownScale(), 1.0 / PictureView::kStep);

    viewer.fit();
    QVERIFY(!view->zoom());
    QCOMPARE(view->shownScale(), fitted);
    QVERIFY(view->box()->rect().contains(view->box()->pictureRect()));
}

// The viewer opens at the size the user gave it last.
void TestPictureOrientation::viewerKeepsItsSize() {
    const QSize chosen(640, 420);
    {
        GV010100 viewer(ImageList{std::nullopt, std::nullopt, std::nullopt});
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.resize(chosen);
        QTRY_COMPARE(viewer.size(), chosen);
    }
    GV010100 again(ImageList{std::nullopt, std::nullopt, std::nullopt});
    QCOMPARE(again.size(), chosen);
}

QTEST_MAIN(TestPictureOrientation)
#include "tst_pictureorientation.moc"
