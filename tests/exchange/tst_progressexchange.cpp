#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvProgress.h"
#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "store/ProgressTable.h"
#include "store/SearchQuery.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The purchase progress leaves the register and comes back: in the file a backup carries and a
// restore gives back, the restore's check taking the progress table as the register's own; and in
// the columns a CSV export adds after the record's 22, which the import reads back.

namespace {

const QDate kToday(2027, 1, 3);

ProgressTable::Progresses readAll(const QString& path) {
    ProgressTable::Progresses all;
    if (!ProgressTable(path, true).readAll(all).isDone())
        qWarning("progress not read");
    return all;
}

// Rows a1, a2, a3; a1 at 発送済 with every field, a2 at 未入金; a3 without progress.
ProgressTable::Progresses fillRegister(const TempDatabase& db) {
    db.createTable();
    for (const char* id : {"a1", "a2", "a3"})
        db.insertColumns({{0, QString::fromLatin1(id)}, {1, QStringLiteral("品物 ") + id}, {6, "1000"}});
    PurchaseProgress shipped;
    shipped.moveTo(ProgressStep::Paid, kToday.addDays(-2));
    shipped.moveTo(ProgressStep::Shipped, kToday);
    shipped.dueDate = QDate(2026, 12, 31);
    shipped.carrier = QStringLiteral("やまびこ便");
    shipped.trackingNumber = QStringLiteral("5555-0000");
    shipped.note = QStringLiteral("箱に\"傷\"あり, 再梱包\n二行目");
    PurchaseProgress unpaid;
    unpaid.moveTo(ProgressStep::Unpaid, kToday);
    unpaid.dueDate = kToday.addDays(5);
    if (!ProgressTable(db.path()).store({{"a1", shipped}, {"a2", unpaid}}).isDone())
        qWarning("progress not stored");
    return readAll(db.path());
}

// Every row of the register as the list reads it, exported with or without progress.
bool exportRegister(const QString& dbPath, const QString& csvPath, bool withProgress) {
    DbMNG store;
    store.setDbFilePath(dbPath);
    store.setCommand(SearchQuery().command());
    if (!store.searchDB())
        return false;
    CsvExport csv;
    const ProgressTable::Progresses progress = readAll(dbPath);
    if (withProgress)
        csv.setExtraColumns(CsvProgress::columnNames(), [&progress](const DBRecord& row) {
            const auto found = progress.constFind(row.getItem(0));
            return CsvProgress::cells(found == progress.constEnd() ? std::nullopt
                                                                   : std::optional<PurchaseProgress>(*found));
        });
    return csv.write(csvPath, store.getColList(), store.getList(), store.getColNum());
}

QByteArray firstLine(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

WorkResult import(const QString& csvPath, const QString& dbPath, CsvImport::Duplicates duplicates,
                  CsvImportPlan& plan) {
    CsvImportCounts counts;
    const WorkResult read = CsvImport::read(csvPath, dbPath, nullptr, plan);
    return read.isDone() ? CsvImport::write(dbPath, plan, duplicates, nullptr, counts) : read;
}

} // namespace

class TestProgressExchange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Exported with progress and imported into a new register: the same progress, the columns
    // not taken for unknown ones; the plain export keeps its 22 columns.
    void csvRoundTripWithProgress() {
        TempDatabase db;
        const ProgressTable::Progresses before = fillRegister(db);
        QCOMPARE(before.size(), 2);
        const QString plain = db.folder() + "/plain.csv";
        const QString full = db.folder() + "/full.csv";
        QVERIFY(exportRegister(db.path(), plain, false));
        QVERIFY(exportRegister(db.path(), full, true));
        QCOMPARE(firstLine(plain).count(',') + 1, 22);
        QCOMPARE(firstLine(full),
                 firstLine(plain) +
                     ",\"PROGRESS_STEP\",\"PROGRESS_UNPAIDDATE\","
                     "\"PROGRESS_PAIDDATE\",\"PROGRESS_SHIPPEDDATE\",\"PROGRESS_RECEIVEDDATE\","
                     "\"PROGRESS_RATEDDATE\",\"PROGRESS_DUEDATE\",\"PROGRESS_CARRIER\","
                     "\"PROGRESS_TRACKING\",\"PROGRESS_NOTE\"");

        TempDatabase copy;
        copy.createTable();
        CsvImportPlan plan;
        const WorkResult imported = import(full, copy.path(), CsvImport::Duplicates::Skip, plan);
        QVERIFY2(imported.isDone(), qPrintable(imported.message));
        QCOMPARE(plan.progressColumns, 10);
        QCOMPARE(plan.unknownColumnCount, 0);
        QCOMPARE(storedRows(copy.path()), storedRows(db.path()));
        QCOMPARE(readAll(copy.path()), before);

        // The plain file brings no progress and makes no progress table.
        TempDatabase bare;
        bare.createTable();
        QVERIFY(import(plain, bare.path(), CsvImport::Duplicates::Skip, plan).isDone());
        QCOMPARE(plan.progressColumns, 0);
        QVERIFY(!bare.schema().join(' ').contains(ProgressTable::TABLE));
    }

    // Into a register that holds the rows already: skipped rows keep their own progress,
    // replaced rows take the file's, a row without progress in the file included.
    void csvImportOverStoredRows_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("skip") << false;
        QTest::newRow("replace") << true;
    }
    void csvImportOverStoredRows() {
        QFETCH(bool, replace);
        TempDatabase db;
        const ProgressTable::Progresses exported = fillRegister(db);
        const QString csv = db.folder() + "/full.csv";
        QVERIFY(exportRegister(db.path(), csv, true));
        // Changed since the export: a1 received, a3 rated.
        QVERIFY(ProgressTable(db.path()).moveTo({"a1"}, ProgressStep::Received, kToday).isDone());
        QVERIFY(ProgressTable(db.path()).moveTo({"a3"}, ProgressStep::Rated, kToday).isDone());
        const ProgressTable::Progresses changed = readAll(db.path());
        CsvImportPlan plan;
        QVERIFY(import(csv, db.path(), replace ? CsvImport::Duplicates::Replace : CsvImport::Duplicates::Skip,
                       plan)
                    .isDone());
        QCOMPARE(readAll(db.path()), replace ? exported : changed);
    }

    void backupAndRestoreCarryTheProgress() {
        TempDatabase db(QStringLiteral("2016.gvb"));
        db.createTable();
        db.insertSyntheticRows(20);
        PurchaseProgress shipped;
        shipped.moveTo(ProgressStep::Shipped, QDate(2027, 1, 2));
        shipped.dueDate = QDate(2026, 12, 30);
        shipped.carrier = QStringLiteral("やまびこ便");
        shipped.trackingNumber = QStringLiteral("5555-0000");
        QVERIFY(ProgressTable(db.path()).store({{"id3", shipped}}).isDone());
        QVERIFY(
            ProgressTable(db.path()).moveTo({"id4", "id5"}, ProgressStep::Paid, QDate(2027, 1, 3)).isDone());
        ProgressTable::Progresses before;
        QVERIFY(ProgressTable(db.path()).readAll(before).isDone());

        const QString archive = db.folder() + "/backup.zip";
        const WorkResult made = RegisterBackup::write(db.path(), archive, nullptr);
        QVERIFY2(made.isDone(), qPrintable(made.message));
        QTemporaryDir target;
        RestorePlan plan;
        QVERIFY(RegisterRestore::inspect(archive, target.path(), plan).isDone());
        const WorkResult restored = RegisterRestore::extract(plan, false, nullptr);
        QVERIFY2(restored.isDone(), qPrintable(restored.message));

        const QString copy = RegisterRestore::restoredDatabasePath(plan);
        QCOMPARE(storedRows(copy), storedRows(db.path()));
        ProgressTable::Progresses after;
        QVERIFY(ProgressTable(copy, true).readAll(after).isDone());
        QCOMPARE(after, before);
        QCOMPARE(after.value("id3").trackingNumber, QStringLiteral("5555-0000"));
    }
};

QTEST_GUILESS_MAIN(TestProgressExchange)
#include "tst_progressexchange.moc"
