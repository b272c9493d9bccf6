#include "store/ProgressTable.h"
#include "store/SqliteHandle.h"
#include "support/KillSelf.h"
#include "support/ReadOnlyPath.h"
#include "support/TempDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>

// The purchase progress beside the record table: made on its first use and never before, kept
// across a restart, several records changed at once, and a change cut off at any point leaving
// the old progress or the new one.

namespace {

const char* const kChild = "--progress-child";
const QDate kToday(2027, 1, 3);

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int userVersion(const QString& path) {
    SqliteConnection db(path);
    SqliteStatement version(db, QStringLiteral("PRAGMA user_version"));
    return version.prepared() && sqlite3_step(version.get()) == SQLITE_ROW
               ? sqlite3_column_int(version.get(), 0)
               : -1;
}

// The schema entries of the record table and its indexes, as the file stores them.
QStringList recordTableSchema(const TempDatabase& db) {
    QStringList own;
    for (const QString& entry : db.schemaStatements())
        if (!entry.contains(ProgressTable::TABLE))
            own << entry;
    return own;
}

void fillRegister(const TempDatabase& db) {
    db.createTable();
    for (const char* id : {"a1", "a2", "a3"})
        db.insertColumns(
            {{0, QString::fromLatin1(id)}, {1, QStringLiteral("品物")}, {6, QStringLiteral("1200")}});
}

ProgressTable::Progresses readAll(const QString& path, bool readOnly = false) {
    ProgressTable::Progresses all;
    const WorkResult read = ProgressTable(path, readOnly).readAll(all);
    if (!read.isDone())
        qWarning("%s", qPrintable(read.message));
    return all;
}

// The child: moves a1, a2 and a3 to 発送済, ending itself at the stopAt-th step of the change.
int runChild(const QString& dbPath, int stopAt) {
    ProgressTable table(dbPath);
    int steps = 0;
    table.setStepHook([&](const char*) {
        if (++steps == stopAt)
            killSelf();
    });
    const WorkResult moved = table.moveTo({"a1", "a2", "a3"}, ProgressStep::Shipped, kToday);
    return moved.isDone() ? 0 : 2;
}

} // namespace

class TestProgressTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Reading a register that never had a progress finds none and leaves the file as it was,
    // byte for byte, whether it is read for writing or read-only; so does a change of nothing.
    void untouchedRegisterStaysByteIdentical() {
        TempDatabase db;
        fillRegister(db);
        const QByteArray before = fileHash(db.path());
        QVERIFY(readAll(db.path()).isEmpty());
        QVERIFY(readAll(db.path(), true).isEmpty());
        std::optional<PurchaseProgress> one;
        QVERIFY(ProgressTable(db.path()).read("a1", one).isDone());
        QVERIFY(!one);
        QVERIFY(ProgressTable(db.path()).moveTo({}, ProgressStep::Paid, kToday).isDone());
        QVERIFY(ProgressTable(db.path()).moveTo({QString()}, ProgressStep::Paid, kToday).isDone());
        QVERIFY(ProgressTable(db.path()).store({}).isDone());
        QCOMPARE(fileHash(db.path()), before);
        QCOMPARE(userVersion(db.path()), 0);
        QVERIFY(!db.schema().join(' ').contains(ProgressTable::TABLE));
    }

    // The first progress set makes the table and the schema version; the record table, its
    // indexes and its rows stay exactly as they were.
    void firstProgressMakesTableAndLeavesRecordTable() {
        TempDatabase db;
        fillRegister(db);
        const QStringList schemaBefore = db.schemaStatements();
        const StoredRows rowsBefore = storedRows(db.path());
        QVERIFY(ProgressTable(db.path()).moveTo({"a2"}, ProgressStep::Paid, kToday).isDone());
        QCOMPARE(userVersion(db.path()), ProgressTable::SCHEMA_VERSION);
        QCOMPARE(recordTableSchema(db), schemaBefore);
        QCOMPARE(storedRows(db.path()), rowsBefore);
        QVERIFY(db.schema().contains(QStringLiteral("table GAVELO_PROGRESS")));
        // A version a later program set is not taken back.
        TempDatabase later;
        fillRegister(later);
        later.exec(QStringLiteral("PRAGMA user_version = 7"));
        QVERIFY(ProgressTable(later.path()).moveTo({"a1"}, ProgressStep::Paid, kToday).isDone());
        QCOMPARE(userVersion(later.path()), 7);
    }

    // Steps taken forward, skipped and back, for several records at once, with their dates, and
    // read again by a new reader as after a restart.
    void stepsAndDatesAcrossRestart() {
        TempDatabase db;
        fillRegister(db);
        QVERIFY(ProgressTable(db.path()).moveTo({"a1", "a2", "a1"}, ProgressStep::Unpaid, kToday).isDone());
        QVERIFY(
            ProgressTable(db.path()).moveTo({"a1", "a2"}, ProgressStep::Paid, kToday.addDays(1)).isDone());
        // a2 skips 発送済 and is received; a1 is taken back to 未入金 later.
        QVERIFY(ProgressTable(db.path()).moveTo({"a2"}, ProgressStep::Received, kToday.addDays(5)).isDone());
        QVERIFY(ProgressTable(db.path()).moveTo({"a1"}, ProgressStep::Unpaid, kToday.addDays(6)).isDone());
        QVERIFY(ProgressTable(db.path()).moveTo({"a2"}, ProgressStep::Received, kToday.addDays(9)).isDone());

        const ProgressTable::Progresses all = readAll(db.path(), true);
        QCOMPARE(all.size(), 2);
        const PurchaseProgress a1 = all.value("a1");
        QCOMPARE(a1.step, ProgressStep::Unpaid);
        QCOMPARE(a1.dateOf(ProgressStep::Unpaid), kToday);
        QVERIFY(!a1.dateOf(ProgressStep::Paid).isValid());
        const PurchaseProgress a2 = all.value("a2");
        QCOMPARE(a2.step, ProgressStep::Received);
        QCOMPARE(a2.dateOf(ProgressStep::Paid), kToday.addDays(1));
        QVERIFY(!a2.dateOf(ProgressStep::Shipped).isValid());
        // Set again, a step keeps the day it was first reached.
        QCOMPARE(a2.dateOf(ProgressStep::Received), kToday.addDays(5));
        QVERIFY(!a2.isOpen());
        QVERIFY(!all.contains("a3"));
    }

    // A whole progress stored and read back: due date, company, number, note and edited dates;
    // an overdue payment stays overdue after a restart; a removed progress is gone.
    void wholeProgressRoundTrip() {
        TempDatabase db;
        fillRegister(db);
        PurchaseProgress p;
        p.step = ProgressStep::Unpaid;
        p.dates[0] = QDate(2026, 12, 20);
        p.dueDate = QDate(2026, 12, 27);
        p.carrier = QStringLiteral("やまびこ便");
        p.trackingNumber = QStringLiteral("1234-5678-9012");
        p.note = QStringLiteral("振込先：ひまわり銀行\n二行目");
        PurchaseProgress paid;
        paid.moveTo(ProgressStep::Paid, kToday);
        QVERIFY(ProgressTable(db.path()).store({{"a1", p}, {"a3", paid}}).isDone());
        std::optional<PurchaseProgress> back;
        QVERIFY(ProgressTable(db.path(), true).read("a1", back).isDone());
        QVERIFY(back);
        QCOMPARE(*back, p);
        QVERIFY(back->isOverdue(kToday));
        QVERIFY(!back->isOverdue(QDate(2026, 12, 27)));
        QVERIFY(!readAll(db.path()).value("a3").isOverdue(kToday));

        QVERIFY(ProgressTable(db.path()).store({{"a1", std::nullopt}}).isDone());
        QCOMPARE(readAll(db.path()).keys(), QList<QString>{"a3"});
    }

    // A record's progress goes with it: deleted with the record, moved to the record's new
    // auction ID, left where it was when that save fails; a register without progress gets no
    // table from either.
    void progressFollowsItsRecord() {
        TempDatabase plain;
        fillRegister(plain);
        DbMNG deleting;
        deleting.setDbFilePath(plain.path());
        QVERIFY(deleting.delRecords({"a1"}, {}));
        QVERIFY(!plain.schema().join(' ').contains(ProgressTable::TABLE));

        TempDatabase db;
        fillRegister(db);
        QVERIFY(ProgressTable(db.path()).moveTo({"a1", "a2", "a3"}, ProgressStep::Paid, kToday).isDone());
        DbMNG store;
        store.setDbFilePath(db.path());
        QVERIFY(store.delRecords({"a1"}, {}));
        QCOMPARE(store.getDeletedCount(), 1);
        QVERIFY(!readAll(db.path()).contains("a1"));

        const auto renamed = [&](const QString& from, const QString& to) {
            DbMNG save;
            save.setDbFilePath(db.path());
            save.setGavelord(sampleRecord(to));
            save.setReplacedAuctionId(from);
            std::optional<WorkResult> result;
            save.setImportRunWorkerCompleted([&](const WorkResult& r) { result = r; });
            save.Import();
            return QTest::qWaitFor([&] { return result.has_value(); }, 30000) && result->isDone();
        };
        QVERIFY(renamed("a2", "b2"));
        QList<QString> ids = readAll(db.path()).keys();
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<QString>{"a3", "b2"}));
        QVERIFY(!renamed("a3", "b2"));
        QCOMPARE(readAll(db.path()).value("a3").step, ProgressStep::Paid);
        QCOMPARE(readAll(db.path()).value("b2").step, ProgressStep::Paid);
    }

    // A register the program may not write: its progress is read, a change is refused with a
    // message for the user, and the file is left as it was.
    void readOnlyRegisterShowsProgressOnly() {
        TempDatabase db;
        fillRegister(db);
        QVERIFY(ProgressTable(db.path()).moveTo({"a1"}, ProgressStep::Shipped, kToday).isDone());
        const QByteArray before = fileHash(db.path());
        {
            ReadOnlyPath locked(db.path());
            if (!locked.made())
                QSKIP("no way to make the file read-only here");
            QCOMPARE(readAll(db.path(), true).value("a1").step, ProgressStep::Shipped);
            const WorkResult refused =
                ProgressTable(db.path()).moveTo({"a1"}, ProgressStep::Received, kToday);
            QVERIFY(refused.isError());
            QVERIFY(refused.message.startsWith(QStringLiteral("進捗を保存できませんでした")));
            QVERIFY(ProgressTable(db.path(), true).moveTo({"a1"}, ProgressStep::Received, kToday).isError());
        }
        QCOMPARE(fileHash(db.path()), before);
    }

    // A change killed at any of its steps leaves every record's old progress or every record's
    // new one; on the first change the table comes with it or not at all.
    void killedChangeLeavesOldOrNew_data() {
        QTest::addColumn<bool>("tableBefore");
        QTest::newRow("first progress") << false;
        QTest::newRow("table there") << true;
    }
    void killedChangeLeavesOldOrNew() {
        QFETCH(bool, tableBefore);
        bool sawOld = false;
        bool sawNew = false;
        for (int stopAt = 1; stopAt <= 10; ++stopAt) {
            TempDatabase db;
            fillRegister(db);
            if (tableBefore)
                QVERIFY(ProgressTable(db.path()).moveTo({"a1", "a2"}, ProgressStep::Paid, kToday).isDone());
            const ProgressTable::Progresses old = readAll(db.path());
            const QByteArray oldBytes = fileHash(db.path());

            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {kChild, db.path(), QString::number(stopAt)});
            QVERIFY(child.waitForFinished(60000));
            const bool ranToEnd = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;

            const ProgressTable::Progresses now = readAll(db.path());
            const bool isNew = now.size() == 3 && now.value("a1").step == ProgressStep::Shipped &&
                               now.value("a2").step == ProgressStep::Shipped &&
                               now.value("a3").step == ProgressStep::Shipped;
            QVERIFY2(isNew || now == old, qPrintable(QString::number(stopAt)));
            QVERIFY2(!ranToEnd || isNew, qPrintable(QString::number(stopAt)));
            if (!isNew && !tableBefore) {
                // The journal the kill left was rolled back by the read above.
                QVERIFY(!db.schema().join(' ').contains(ProgressTable::TABLE));
                QCOMPARE(userVersion(db.path()), 0);
            }
            if (!isNew)
                QCOMPARE(fileHash(db.path()), oldBytes);
            (isNew ? sawNew : sawOld) = true;
            if (ranToEnd)
                break;
        }
        QVERIFY(sawOld);
        QVERIFY(sawNew);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == kChild) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestProgressTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_progresstable.moc"
