#include "exchange/CsvImport.h"
#include "store/ProgressTable.h"
#include "support/KilledImport.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

// An import of rows with their progress killed at any point leaves the register as it was (no
// progress table made) or with every row and every progress of the file: the progress is written
// in the import's one transaction. The import runs in a child process that ends itself at once
// at the point it is given.
namespace {
constexpr int kRows = 1200;
} // namespace

class TestProgressImportKill : public QObject {
    Q_OBJECT
private slots:
    void killedImportLeavesOldOrNew() {
        bool sawOld = false;
        bool sawNew = false;
        for (int stopAt = 1; stopAt <= 6; ++stopAt) {
            TempDatabase db;
            db.createTable();
            db.insertSyntheticRows(20);
            const QStringList schema = db.schemaStatements();
            const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
            QByteArray bytes = "AUCTIONID,TITLE,PROGRESS_STEP,PROGRESS_PAIDDATE\r\n";
            for (int i = 0; i < kRows; ++i)
                bytes += "k" + QByteArray::number(i) + ",t,入金済,2027/01/03\r\n";
            writeFile(csv, bytes);

            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        KilledImport::childArguments(csv, db.path(), stopAt));
            QVERIFY(child.waitForFinished(120000));
            const bool ranToEnd = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;

            ProgressTable::Progresses progress;
            QVERIFY(ProgressTable(db.path()).readAll(progress).isDone());
            const int rows = db.rowCount();
            QVERIFY2(rows == 20 || rows == 20 + kRows, qPrintable(QString::number(rows)));
            if (rows == 20) {
                QCOMPARE(db.schemaStatements(), schema);
                QVERIFY(progress.isEmpty());
            } else {
                QCOMPARE(progress.size(), kRows);
                QCOMPARE(progress.value("k7").dateOf(ProgressStep::Paid), QDate(2027, 1, 3));
            }
            QVERIFY2(!ranToEnd || rows == 20 + kRows, qPrintable(QString::number(stopAt)));
            (rows == 20 ? sawOld : sawNew) = true;
            if (ranToEnd)
                break;
        }
        QVERIFY(sawOld);
        QVERIFY(sawNew);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const std::optional<int> child = KilledImport::runIfChild(argc, argv))
        return *child;
    QStandardPaths::setTestModeEnabled(true);
    TestProgressImportKill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressimportkill.moc"
