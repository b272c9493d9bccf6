#include "store/DbMNG.h"
#include "store/RegisterAccess.h"
#include "store/SqliteHandle.h"
#include "support/HotJournal.h"
#include "support/ReadOnlyPath.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {
// A register in write-ahead log mode holding n rows, its log folded into the file and gone.
void makeWalRegister(const TempDatabase& db, int n) {
    db.createTable();
    db.insertSyntheticRows(n);
    db.exec(QStringLiteral("pragma journal_mode = wal"));
}

QStringList besideFiles(const TempDatabase& db) {
    return QDir(db.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// What a search of the whole table finds.
qsizetype searchAll(const QString& path, bool readOnly, QString* error = nullptr) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setReadOnly(readOnly);
    store.setCommand({QStringLiteral("select * from GAVELO"), {}});
    const WorkResult r = queryAndWait(store);
    if (!r.isDone()) {
        if (error)
            *error = r.message;
        return -1;
    }
    return qsizetype(store.getList().size());
}
} // namespace

class TestRegisterAccess : public QObject {
    Q_OBJECT
private slots:
    void probeTriesTheWrites_data();
    void probeTriesTheWrites();
    void readOnlySearchLeavesNothingBeside_data();
    void readOnlySearchLeavesNothingBeside();
    void readOnlySearchReadsTheWaitingLog();
    void unfinishedWriteOnAReadOnlyRegisterIsRefused_data();
    void unfinishedWriteOnAReadOnlyRegisterIsRefused();
    void unfinishedWriteIsUndoneWhereTheRegisterIsWritable();
};

void TestRegisterAccess::probeTriesTheWrites_data() {
    QTest::addColumn<QString>("readOnly"); // what is made read-only: "", "file" or "folder"
    QTest::addColumn<RegisterAccess::Kind>("kind");
    QTest::newRow("writable") << QString() << RegisterAccess::Kind::Writable;
    QTest::newRow("file") << "file" << RegisterAccess::Kind::FileReadOnly;
    QTest::newRow("folder") << "folder" << RegisterAccess::Kind::FolderReadOnly;
}

void TestRegisterAccess::probeTriesTheWrites() {
    QFETCH(QString, readOnly);
    QFETCH(RegisterAccess::Kind, kind);
    TempDatabase db;
    db.createTable();
    std::unique_ptr<ReadOnlyPath> guard;
    if (!readOnly.isEmpty()) {
        guard = std::make_unique<ReadOnlyPath>(readOnly == "file" ? db.path() : db.folder());
        if (!guard->made())
            QSKIP("this system gives no way to make it read-only");
    }
    QCOMPARE(RegisterAccess::probe(db.path()), kind);
    QCOMPARE(RegisterAccess::reason(kind).isEmpty(), kind == RegisterAccess::Kind::Writable);
    // The probe itself leaves nothing behind.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"register.gvb"});
}

void TestRegisterAccess::readOnlySearchLeavesNothingBeside_data() {
    QTest::addColumn<QString>("readOnly");
    QTest::addColumn<QString>("fileName");
    // A folder the program cannot write: an open that needs -shm there would fail outright.
    QTest::newRow("folder") << "folder"
                            << "register.gvb";
    // A file it cannot write in a folder it can: a read-only open would leave -wal and -shm.
    QTest::newRow("file") << "file"
                          << "register.gvb";
    // The name goes into SQLite's URI: what would end or escape it there stays part of the name.
    QTest::newRow("neither, opened read-only, a name to escape") << QString() << "登録 #1 %41&x=1.gvb";
}

void TestRegisterAccess::readOnlySearchLeavesNothingBeside() {
    QFETCH(QString, readOnly);
    QFETCH(QString, fileName);
    TempDatabase db(fileName);
    makeWalRegister(db, 300);
    QCOMPARE(besideFiles(db), QStringList{fileName});
    std::unique_ptr<ReadOnlyPath> guard;
    if (!readOnly.isEmpty()) {
        guard = std::make_unique<ReadOnlyPath>(readOnly == "file" ? db.path() : db.folder());
        if (!guard->made())
            QSKIP("this system gives no way to make it read-only");
    }
    QString error;
    QCOMPARE(searchAll(db.path(), true, &error), 300);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(besideFiles(db), QStringList{fileName});
}

void TestRegisterAccess::readOnlySearchReadsTheWaitingLog() {
    TempDatabase db;
    makeWalRegister(db, 10);
    // Another program holds the register open with rows committed to its log only.
    SqliteConnection writer(db.path());
    QCOMPARE(writer.exec("pragma wal_autocheckpoint = 0; delete from GAVELO where AUCTIONID = 'id3'; "
                         "insert into GAVELO(AUCTIONID) values('late1'), ('late2');"),
             SQLITE_OK);
    QVERIFY(QFileInfo(db.path() + "-wal").size() > 0);
    QCOMPARE(searchAll(db.path(), true), 11);
}

void TestRegisterAccess::unfinishedWriteOnAReadOnlyRegisterIsRefused_data() {
    QTest::addColumn<QString>("readOnly");
    QTest::newRow("file") << "file";
    QTest::newRow("folder") << "folder";
}

// The journal of a write cut short could not be played back into a file the program may not
// write: read as it is, the file would list the torn rows of that write. It is refused,
// saying what to do, and no search reads it.
void TestRegisterAccess::unfinishedWriteOnAReadOnlyRegisterIsRefused() {
    QFETCH(QString, readOnly);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(1000);
    leaveHotJournal(db.path());
    QVERIFY(tornRowsInTheFile(db.path()) > 0);
    const QStringList before = besideFiles(db);
    ReadOnlyPath guard(readOnly == "file" ? db.path() : db.folder());
    if (!guard.made())
        QSKIP("this system gives no way to make it read-only");

    const QString problem = DbMNG::registerProblem(db.path(), true);
    QVERIFY2(problem.startsWith(
                 QStringLiteral("「%1」への前回の書き込みが途中で終わっているため、このままでは開けません。"
                                "書き込みできる場所")
                     .arg(QDir::toNativeSeparators(db.path()))),
             qPrintable(problem));
    // A search started anyway finds nothing rather than the torn rows.
    QString error;
    QCOMPARE(searchAll(db.path(), true, &error), -1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(besideFiles(db), before);
}

// Where it may be written, the next open plays the journal back: the committed rows, none torn.
void TestRegisterAccess::unfinishedWriteIsUndoneWhereTheRegisterIsWritable() {
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(1000);
    leaveHotJournal(db.path());
    QVERIFY(DbMNG::registerProblem(db.path(), false).isEmpty());
    QCOMPARE(searchAll(db.path(), false), 1000);
    QCOMPARE(tornRowsInTheFile(db.path()), 0);
}

int main(int argc, char** argv) {
    if (isHotJournalChild())
        return runHotJournalChild();
    QCoreApplication app(argc, argv);
    TestRegisterAccess test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registeraccess.moc"
