/*
 * Gives three rows of a temporary register purchase progress, packs the register into a zip,
 * restores it into an empty folder and compares the copy with the source. RegisterRestore::inspect
 * fills the plan that extract then works from, so the two calls must come in that order.
 * ProgressTable reads both ends: the source before the backup and the restored file after it.
 */
#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "store/ProgressTable.h"
#include "support/TempDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

// The purchase progress lives in the register file: a backup carries it and a restore gives it
// back, the restore's check taking the progress table as the register's own.

class TestProgressBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void backupAndRestoreCarryTheProgress() {
        TempDatabase db(QStringLiteral("2016.gvb"));
        db.createTable();
        db.insertSyntheticRows(20);
        PurchaseProgress shipped;
        shipped.moveTo(ProgressStep::Shipped, QDate(2027, 1, 2));
        shipped.dueDate = QDate(2026, 12, 30);
        shipped.carrier = QStringLiteral("やまびこ便");
        shipped.trackingNumber = QStringLiteral("5555-0000");
        // id3 goes in as a whole record, id4 and id5 by a step and a date alone, so the comparison
        // at the end covers both ways of writing.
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
        // Two equal maps would not show a field lost before the backup, so one value is checked
        // against its literal.
        QCOMPARE(after.value("id3").trackingNumber, QStringLiteral("5555-0000"));
    }
};

QTEST_GUILESS_MAIN(TestProgressBackup)
#include "tst_progressbackup.moc"
