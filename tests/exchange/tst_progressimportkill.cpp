#include "exchange/CsvImport.h"
#include "store/ProgressTable.h"
#include "support/KillSelf.h"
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
const char* const kChild = "--import-child";
constexpr int kRows = 1200;

// Ends the process at the stopAt-th time the import asks whether to stop: every 500 rows, and
// once after the rows and their progress, before it commits.
class KillingContext : public WorkerContext {
public:
    explicit KillingContext(int stopAt) : stopAt_(stopAt) {}
    void reportProgress(int) override {}
    bool cancellationPending() const override {
        if (++asked_ == stopAt_)
            killSelf();
        return false;
    }

private:
    int stopAt_;
    mutable int asked_ = 0;
};

int runChild(const QString& csv, const QString& dbPath, int stopAt) {
    CsvImportPlan plan;
    if (!CsvImport::read(csv, dbPath, nullptr, plan).isDone())
        return 2;
    KillingContext ctx(stopAt);
    CsvImportCounts counts;
    return CsvImport::write(dbPath, plan, CsvImport::Duplicates::Skip, &ctx, counts).isDone() ? 0 : 1;
}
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
                        {kChild, csv, db.path(), QString::number(stopAt)});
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
    if (argc == 5 && QByteArray(argv[1]) == kChild)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QByteArray(argv[4]).toInt());
    QStandardPaths::setTestModeEnabled(true);
    TestProgressImportKill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressimportkill.moc"
