#include "pictures/DeletedPictures.h"
#include "pictures/RowsDelete.h"
#include "store/ProgressTable.h"
#include "support/FileTree.h"
#include "support/KillSelf.h"
#include "support/TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

// A delete moves the pictures only its rows name into 削除済み, and its undo puts rows and
// pictures back exactly; killed at any step, either leaves the old state or the new one once
// the next delete, undo or open has settled what it left.

namespace {

const char* const kChild = "--delete-child";

// Every row with its rowid and each value quoted as the library stores it (type included).
QStringList snapshot(const QString& dbPath) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db, "select rowid, * from GAVELO order by rowid", -1, &all, nullptr) ==
            SQLITE_OK) {
            const int columns = sqlite3_column_count(all);
            while (sqlite3_step(all) == SQLITE_ROW) {
                QStringList values;
                for (int c = 0; c < columns; ++c) {
                    const int type = sqlite3_column_type(all, c);
                    values << QString::number(type) + u'=' +
                                  QString::fromUtf8(
                                      reinterpret_cast<const char*>(sqlite3_column_text(all, c)));
                }
                rows << values.join(u'|');
            }
        }
        sqlite3_finalize(all);
    }
    sqlite3_close(db);
    return rows;
}

struct State {
    QStringList rows;
    QMap<QString, QByteArray> files;
    bool operator==(const State&) const = default;
};

// The register "register.gvb": r1 names a.jpg and shared.jpg, r2 shared.jpg, r3 c.jpg and a
// row without an auction ID d.jpg (rowid 4); other.jpg is named by no row, and 削除済み holds an
// a.jpg of an earlier delete. The values are of several types, as another program may store.
struct Register {
    TempDatabase db;
    QString folder;

    Register() : folder(QDir(db.folder()).filePath("register")) {
        db.createTable();
        db.insertColumns(
            {{0, "r1"}, {1, QStringLiteral("一")}, {3, "1200"}, {19, "a.jpg"}, {20, "shared.jpg"}});
        db.insertColumns({{0, "r2"}, {1, QStringLiteral("二")}, {19, "shared.jpg"}});
        db.insertColumns({{0, "r3"}, {1, QStringLiteral("三")}, {21, "c.jpg"}});
        db.insertColumns({{1, QStringLiteral("無番")}, {19, "d.jpg"}});
        db.exec("update GAVELO set BIDS = 7, PRICE = 12.5 where AUCTIONID = 'r1'");
        for (const char* name : {"a.jpg", "shared.jpg", "c.jpg", "d.jpg", "other.jpg"})
            writeFile(QDir(folder).filePath(name), QByteArray("picture ") + name);
        writeFile(QDir(folder).filePath("削除済み/a.jpg"), "an earlier delete's a.jpg");
    }
    State state() const { return {snapshot(db.path()), tree(folder)}; }
};

} // namespace

class TestRowsDelete : public QObject {
    Q_OBJECT
private slots:
    void deleteThenUndo_data();
    void deleteThenUndo();
    void undoRefusesWhatCameSince();
    void progressGoesAndComesBackWithItsRow();
    void killedDeleteOrUndoLeavesOldOrNew_data();
    void killedDeleteOrUndoLeavesOldOrNew();
};

void TestRowsDelete::deleteThenUndo_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("withoutId");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("aside"); // what 削除済み holds after the delete
    QTest::newRow("a row with a picture of its own")
        << QStringList{"r3"} << false << 1 << QStringList{"削除済み/a.jpg", "削除済み/c.jpg"};
    QTest::newRow("a shared picture stays, a name taken in 削除済み gets another")
        << QStringList{"r1"} << false << 1 << QStringList{"削除済み/a.jpg", "削除済み/a~2.jpg"};
    QTest::newRow("several rows, one without an auction ID")
        << QStringList{"r1", "r2"} << true << 3
        << QStringList{"削除済み/a.jpg", "削除済み/a~2.jpg", "削除済み/d.jpg", "削除済み/shared.jpg"};
    QTest::newRow("a row deleted since")
        << QStringList{"gone"} << false << 0 << QStringList{"削除済み/a.jpg"};
}

void TestRowsDelete::deleteThenUndo() {
    QFETCH(QStringList, ids);
    QFETCH(bool, withoutId);
    QFETCH(int, rows);
    QFETCH(QStringList, aside);
    Register reg;
    const State before = reg.state();

    RowsDelete deletes;
    const RowsDelete::Result deleted = deletes.remove(
        reg.db.path(), ids, withoutId ? std::vector<std::int64_t>{4} : std::vector<std::int64_t>{});
    QVERIFY2(deleted.ok, qPrintable(deleted.error));
    QCOMPARE(deleted.rows, rows);
    QCOMPARE(reg.db.rowCount(), 4 - rows);
    const State after = reg.state();
    QStringList asideNow;
    for (auto it = after.files.begin(); it != after.files.end(); ++it)
        if (it.key().startsWith(DeletedPictures::folderName() + u'/'))
            asideNow << it.key();
    QCOMPARE(asideNow, aside);
    // Each picture is in one place, with what it held; no file another row names has moved.
    for (auto it = after.files.begin(); it != after.files.end(); ++it)
        if (it.key() != DeletedPictures::folderName())
            QVERIFY(before.files.values().contains(it.value()));
    QCOMPARE(after.files.size(), before.files.size());
    if (!ids.contains("r2") || !ids.contains("r1"))
        QVERIFY(after.files.contains("shared.jpg"));
    QVERIFY(after.files.contains("other.jpg"));

    QCOMPARE(deletes.canUndo(), rows > 0);
    if (rows == 0)
        return;
    const RowsDelete::Result undone = deletes.undo();
    QVERIFY2(undone.ok, qPrintable(undone.error));
    QCOMPARE(undone.rows, rows);
    QCOMPARE(reg.state(), before);
    QVERIFY(!deletes.canUndo());
}

void TestRowsDelete::undoRefusesWhatCameSince() {
    for (const bool samePicture : {true, false}) {
        Register reg;
        RowsDelete deletes;
        QVERIFY(deletes.remove(reg.db.path(), {"r3"}, {}).ok);
        if (samePicture)
            writeFile(QDir(reg.folder).filePath("c.jpg"), "a new c.jpg");
        else
            reg.db.insertRow({"r3", QStringLiteral("新しい三")});
        const State since = reg.state();
        const RowsDelete::Result undone = deletes.undo();
        QVERIFY(!undone.ok);
        QVERIFY(!undone.error.isEmpty());
        QCOMPARE(reg.state(), since); // nothing written over, nothing half put back
    }
}

// A deleted record's purchase progress goes with it (a record saved later under that auction ID
// starts untracked) and comes back with the undo; a progress set since under the ID is kept.
void TestRowsDelete::progressGoesAndComesBackWithItsRow() {
    for (const bool setSince : {false, true}) {
        Register reg;
        ProgressTable progress(reg.db.path());
        QVERIFY(progress.moveTo({"r1", "r2"}, ProgressStep::Shipped, QDate(2026, 5, 1)).isDone());
        RowsDelete deletes;
        QVERIFY(deletes.remove(reg.db.path(), {"r1"}, {}).ok);
        ProgressTable::Progresses stored;
        QVERIFY(progress.readAll(stored).isDone());
        QCOMPARE(stored.keys(), QStringList{"r2"});
        if (setSince)
            QVERIFY(progress.moveTo({"r1"}, ProgressStep::Paid, QDate(2026, 6, 1)).isDone());

        const RowsDelete::Result undone = deletes.undo();
        QVERIFY2(undone.ok, qPrintable(undone.error));
        stored.clear();
        QVERIFY(progress.readAll(stored).isDone());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.value("r1").step, setSince ? ProgressStep::Paid : ProgressStep::Shipped);
        QCOMPARE(stored.value("r2").step, ProgressStep::Shipped);
    }
}

void TestRowsDelete::killedDeleteOrUndoLeavesOldOrNew_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("delete") << "delete";
    QTest::newRow("undo") << "undo";
}

void TestRowsDelete::killedDeleteOrUndoLeavesOldOrNew() {
    QFETCH(QString, mode);
    // The two states a kill may leave: the register as the delete found it and as it left it.
    State withRows;
    State withoutRows;
    {
        Register reg;
        withRows = reg.state();
        RowsDelete deletes;
        QVERIFY(deletes.remove(reg.db.path(), {"r1", "r3"}, {4}).ok);
        withoutRows = reg.state();
        QVERIFY(withoutRows != withRows);
    }
    bool sawOld = false;
    bool sawNew = false;
    for (int stopAt = 1; stopAt <= 20; ++stopAt) {
        Register reg;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {kChild, mode, reg.db.path(), QString::number(stopAt)});
        QVERIFY(child.waitForFinished(60000));
        const bool ranToEnd = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        // Killed: by a signal on POSIX; on Windows a terminated process ends "normally" with the
        // code killSelf() gave it.
        const bool killed = child.exitStatus() == QProcess::CrashExit || child.exitCode() == 9;
        QVERIFY2(ranToEnd || killed, child.readAllStandardError().constData());

        RowsDelete::settleLeftovers(reg.db.path());
        const State now = reg.state();
        // Nothing is left half done, and no list of the killed run stays behind.
        QVERIFY2(now == withRows || now == withoutRows,
                 qPrintable(QStringLiteral("stopped at %1").arg(stopAt)));
        (now == withRows ? sawOld : sawNew) = true;
        if (ranToEnd) {
            QCOMPARE(now, mode == "delete" ? withoutRows : withRows);
            break;
        }
    }
    QVERIFY(sawOld);
    QVERIFY(sawNew);
}

// The child: deletes r1, r3 and the row without an auction ID, and for "undo" undoes that; it
// ends itself at the given step of the part under test, without any clean-up.
static int runChild(const QString& mode, const QString& dbPath, int stopAt) {
    RowsDelete deletes;
    int steps = 0;
    const auto hook = [&](const QString&) {
        if (++steps == stopAt)
            killSelf();
    };
    if (mode == "delete")
        deletes.setStepHook(hook);
    if (!deletes.remove(dbPath, {"r1", "r3"}, {4}).ok)
        return 2;
    if (mode == "undo") {
        deletes.setStepHook(hook);
        if (!deletes.undo().ok)
            return 3;
    }
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == kChild)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QByteArray(argv[4]).toInt());
    TestRowsDelete test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rowsdelete.moc"
