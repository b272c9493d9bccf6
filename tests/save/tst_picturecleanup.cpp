/*
 * Runs PictureCleanup::removeUnused on a real folder of four pictures and compares both its return
 * value and the files still there. Each data row picks the state of the database, the names handed
 * over, the files expected to stay and the expected result. The test body builds that state from
 * scratch for every row, so rows don't affect each other.
 */
#include "save/PictureCleanup.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The clean-up after a save removes a listed picture only when no row of the register names it
// (in any case, as the file systems of Windows compare names), never a file outside the image
// folder, and keeps every listed file when the register cannot be read.

class TestPictureCleanup : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to test locations, away from the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void removesOnlyWhatNoRowNames_data();
    void removesOnlyWhatNoRowNames();
};

void TestPictureCleanup::removesOnlyWhatNoRowNames_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("settled");
    const QString all = QStringLiteral("a.jpg b.jpg c.jpg d.jpg");
    QTest::newRow("one no row names")
        << "rows" << QStringList{"c.jpg"} << QStringList{"a.jpg", "b.jpg", "d.jpg"} << true;
    // The register holds B.JPG while the list says b.jpg, so a comparison with case would delete a
    // file still in use.
    QTest::newRow("named by rows, one in another case")
        << "rows" << QStringList{"a.jpg", "b.jpg"} << all.split(u' ') << true;
    QTest::newRow("some named, some not")
        << "rows" << QStringList{"a.jpg", "c.jpg", "d.jpg"} << QStringList{"a.jpg", "b.jpg"} << true;
    // Nothing is removed, yet the result is true: a name with no file behind it is no failure.
    QTest::newRow("missing files and a name out of the folder")
        << "rows" << QStringList{"gone.jpg", "../outside.jpg", ""} << all.split(u' ') << true;
    QTest::newRow("no database file: no row names any")
        << "none" << QStringList{"a.jpg", "c.jpg"} << QStringList{"b.jpg", "d.jpg"} << true;
    QTest::newRow("a database file that cannot be read keeps them")
        << "unreadable" << QStringList{"a.jpg", "c.jpg"} << all.split(u' ') << false;
}

void TestPictureCleanup::removesOnlyWhatNoRowNames() {
    QFETCH(QString, database);
    QFETCH(QStringList, names);
    QFETCH(QStringList, left);
    QFETCH(bool, settled);

    TempDatabase db;
    QString dbPath = db.path();
    if (database == QLatin1String("rows")) {
        db.createTable();
        db.insertColumns({{0, QStringLiteral("r1")}, {19, QStringLiteral("a.jpg")}});
        // The two rows name their pictures in different columns, 19 and 21, so looking in one
        // column is not enough.
        db.insertColumns({{0, QStringLiteral("r2")}, {21, QStringLiteral("B.JPG")}});
    } else if (database == QLatin1String("none")) {
        // This path is never created, unlike the unreadable case, where a file exists with content
        // that is no database.
        dbPath = QDir(db.folder()).filePath(QStringLiteral("new.gvb"));
    } else {
        QFile file(dbPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QDir folder(QDir(db.folder()).filePath(QStringLiteral("register")));
    QVERIFY(QDir().mkpath(folder.path()));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }
    const QString outside = QDir(db.folder()).filePath(QStringLiteral("outside.jpg"));
    QFile outsideFile(outside);
    QVERIFY(outsideFile.open(QIODevice::WriteOnly));
    // Closed before the clean-up, as Windows may refuse to delete an open file and so hide a wrong
    // removal.
    outsideFile.close();

    QCOMPARE(PictureCleanup::removeUnused(dbPath, folder.path(), names), settled);
    // Sorted by name, so the expected lists must be in that order too.
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), left);
    QVERIFY(QFile::exists(outside));
}

QTEST_GUILESS_MAIN(TestPictureCleanup)

#include "tst_picturecleanup.moc"
