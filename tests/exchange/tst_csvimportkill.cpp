#include "exchange/CsvImport.h"
#include "support/KillSelf.h"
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
const char* const kChild = "--import-child";
// More than the import's page cache holds (64 MiB): it writes pages to the file, a journal
// beside it, before it commits.
constexpr int kRows = 22000;
constexpr int kRowBytes = 3200;
// Where the child is killed: at the first report, in the middle, at the last report and after
// the last row; then once more without a kill.
const int kStops[] = {1, kRows / 1000, kRows / 500, kRows / 500 + 1, 1000000};

// Ends the process at the stopAt-th time the import asks whether to stop: every 500 rows, and
// once after the last row, before it makes its indexes again and commits.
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
                    {kChild, csv, db.path(), QString::number(stopAt)});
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
    if (argc == 5 && QByteArray(argv[1]) == kChild)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QByteArray(argv[4]).toInt());
    QStandardPaths::setTestModeEnabled(true);
    TestCsvImportKill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_csvimportkill.moc"
