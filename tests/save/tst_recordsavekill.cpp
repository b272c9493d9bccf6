#include "save/PictureIntent.h"
#include "save/RecordSave.h"
#include "store/DbMNG.h"
#include "support/KillSelf.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QtTest>

// A save killed at any of its steps leaves the register with the old row and its files, or the
// new row and its files; what the killed save wrote and no row names goes at the next save.
// The save runs in a child process (this program, started again) that ends itself at once,
// without any clean-up, at the step it is given.

namespace {

const char* const kChild = "--save-child";

// The child: row "r1" keeps picture 1, gets a new picture 2 (its old one dropped) and a new
// picture 3; given by the user, or downloaded from a server of the child's own (a JPEG, kept
// as it came, and a HEIC that this program cannot decode, kept under a name of its own that
// the save lists before it writes it).
int runChild(const QString& dbPath, int stopAt, bool downloads) {
    RecordSave save;
    int steps = 0;
    save.setStepHook([&](const QString&) {
        if (++steps == stopAt)
            killSelf();
    });
    Gavelord record;
    record.setAuctionID(QStringLiteral("r1"));
    record.setTitle(QStringLiteral("新しい題"));
    record.setImageList(ImageList{QStringLiteral("a.jpg"), std::nullopt, std::nullopt});
    RecordSave::Request request;
    request.dbFilePath = dbPath;
    request.record = record;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    LoopbackHttpServer server;
    if (downloads) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        server.route("/2.jpg", 200, "image/jpeg", jpeg);
        server.route("/3.jpg", 200, "image/jpeg",
                     QByteArray("\0\0\0\x18"
                                "ftypheic\0\0\0\0mif1heic",
                                24));
        request.pictures[1] = RecordSave::NewPicture{{}, QUrl(server.url("/2.jpg")), {}, {}, {}};
        request.pictures[2] = RecordSave::NewPicture{{}, QUrl(server.url("/3.jpg")), {}, {}, {}};
    } else {
        request.pictures[1] = RecordSave::NewPicture{image, {}, {}, {}, {}};
        request.pictures[2] = RecordSave::NewPicture{image, {}, {}, {}, {}};
    }
    request.dropped = {QStringLiteral("b.jpg")};
    request.replaceSameId = true;
    int code = 1;
    QObject::connect(&save, &RecordSave::finished, [&](const WorkResult& result) {
        code = result.isDone() ? 0 : 2;
        QCoreApplication::quit();
    });
    save.start(request);
    if (save.isRunning())
        QCoreApplication::exec();
    return code;
}

} // namespace

class TestRecordSaveKill : public QObject {
    Q_OBJECT
private slots:
    void killedSaveLeavesOldOrNew_data();
    void killedSaveLeavesOldOrNew();
};

void TestRecordSaveKill::killedSaveLeavesOldOrNew_data() {
    QTest::addColumn<bool>("downloads");
    QTest::addColumn<QStringList>("newFiles");
    QTest::newRow("pictures the user gave") << false << QStringList{"a.jpg", "r1_2.jpg", "r1_3.jpg"};
    QTest::newRow("downloaded, one kept under its own extension")
        << true << QStringList{"a.jpg", "r1_2.jpg", "r1_3.heic"};
}

void TestRecordSaveKill::killedSaveLeavesOldOrNew() {
    QFETCH(bool, downloads);
    QFETCH(QStringList, newFiles);
    const QStringList oldFiles{"a.jpg", "b.jpg"};
    bool sawOld = false;
    bool sawNew = false;
    // Step 1 and on: killed there; a step past the last: the save runs to its end.
    for (int stopAt = 1; stopAt <= 16; ++stopAt) {
        TempDatabase db;
        db.createTable();
        const QDir folder(QDir(db.folder()).filePath("register"));
        QDir().mkpath(folder.path());
        for (const QString& name : oldFiles)
            QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(folder.filePath(name), "JPG"));
        db.insertRow({"r1",    QStringLiteral("古い題"),
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "",
                      "",      "a.jpg",
                      "b.jpg", ""});

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {kChild, db.path(), QString::number(stopAt), downloads ? "downloads" : "given"});
        QVERIFY(child.waitForFinished(60000));
        const bool ranToEnd = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;

        // The next save into the register (or its next open) settles what the child left.
        PictureIntent::settleLeftovers(db.path(), folder.path());
        const auto row = db.row("r1");
        QVERIFY(row);
        const bool stored = row->at(1) == OptText(QStringLiteral("新しい題"));
        QVERIFY2(!ranToEnd || stored, qPrintable(QString::number(stopAt)));
        const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        QCOMPARE(files, stored ? newFiles : oldFiles);
        QStringList named;
        for (int k = 19; k < 22; ++k)
            if (row->at(k))
                named << *row->at(k);
        named.sort();
        QCOMPARE(named, files);
        (stored ? sawNew : sawOld) = true;
        if (ranToEnd)
            break;
    }
    // The kills fell both before and after the row was stored.
    QVERIFY(sawOld);
    QVERIFY(sawNew);
}

int main(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == kChild) {
        QGuiApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                        QByteArray(argv[4]) == "downloads");
    }
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestRecordSaveKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordsavekill.moc"
