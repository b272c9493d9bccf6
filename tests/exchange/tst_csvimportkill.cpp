#include "exchange/CsvImport.h"
#include "support/KilledImport.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

// An import killed at any point leaves the register as it was or with every row of the file,
// and with its indexes: a large import sets them aside and makes them again inside its one
// transaction. The import runs in a child process (this program, started again) that ends
// itself at once, without any clean-up, at the point it is given.
namespace {
// More than the import's page cache holds (64 MiB): it writes pages to the file, a journal
// beside it, before it commits.
constexpr int kRows = 22000;
constexpr int kRowBytes = 3200;
// Where the child is killed: at the first report, in the middle, at the last report and after
// the last row; then once more without a kill.
const int kStops[] = {1, kRows / 1000, kRows / 500, kRows / 500 + 1, 1000000};
} // namespace

class TestCsvImportKill : public QObject {
    Q_OBJECT
private slots:
    void killedImportLeavesOldOrNew();
};

void TestCsvImportKill::killedImportLeavesOldOrNew() {
    bool sawOld = false;
    bool sawNew = false;
    bool sawPagesWritten = false;
    for (const int stopAt : kStops) {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(20);
        const QStringList schema = db.schemaStatements();
        const StoredRows before = storedRows(db.path());
        const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
        QByteArray bytes = "AUCTIONID,TITLE,DESCRIPTION\r\n";
        // Rows of a few KB, so that the import's pages go to the file before it commits.
        for (int i = 0; i < kRows; ++i)
            bytes += "k" + QByteArray::number(i) + ",t" + QByteArray::number(i % 89) + "," +
                     QByteArray(kRowBytes, char('a' + i % 26)) + "\r\n";
        writeFile(csv, bytes);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    KilledImport::childArguments(csv, db.path(), stopAt));
        QVERIFY(child.waitForFinished(120000));
        const bool ranToEnd = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        if (!ranToEnd && QFileInfo::exists(db.path() + "-journal") && QFileInfo(db.path()).size() > 10 << 20)
            sawPagesWritten = true;

        // The next open plays the journal back where the child left one.
        QCOMPARE(db.schemaStatements(), schema);
        const int rows = db.rowCount();
        QVERIFY2(rows == 20 || rows == 20 + kRows, qPrintable(QString::number(rows)));
        if (rows == 20)
            QCOMPARE(storedRows(db.path()), before);
        QVERIFY2(!ranToEnd || rows == 20 + kRows, qPrintable(QString::number(stopAt)));
        (rows == 20 ? sawOld : sawNew) = true;
        if (ranToEnd)
            break;
    }
    QVERIFY(sawOld);
    QVERIFY(sawNew);
    QVERIFY(sawPagesWritten);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const std::optional<int> child = KilledImport::runIfChild(argc, argv))
        return *child;
    QStandardPaths::setTestModeEnabled(true);
    TestCsvImportKill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_csvimportkill.moc"
