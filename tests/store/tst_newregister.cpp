#include "store/NewRegister.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

namespace {

// The schema entries of a file as "type name: sql", sorted; empty when it cannot be read.
QStringList schemaOf(const QString& path) {
    QStringList entries;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "select type, name, sql from sqlite_master", -1, &stmt, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                entries << QStringLiteral("%1 %2: %3")
                               .arg(QString::fromUtf8(
                                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                                    QString::fromUtf8(
                                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))),
                                    QString::fromUtf8(
                                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    entries.sort();
    return entries;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child's part of the kill test: makes registers one after another under new names until
// it is killed.
int childMakesRegisters(const QString& folder) {
    // The parent's clock starts once the child is running (a process starts slowly under wine).
    fputs("ready\n", stdout);
    fflush(stdout);
    for (int i = 0;; ++i)
        NewRegister::create(QStringLiteral("%1/r%2.gvb").arg(folder).arg(i));
}

} // namespace

class TestNewRegister : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The table and indexes are those a first save into a new file makes, and the register
    // takes rows like any other.
    void madeAsAFirstSaveMakesIt() {
        TempDatabase saved;
        QVERIFY(saveAndWait(saved.path(), sampleRecord("first")).isDone());
        TempDatabase made;
        QString error;
        QVERIFY2(NewRegister::create(made.path(), &error) == NewRegister::Outcome::Created,
                 qPrintable(error));
        QCOMPARE(schemaOf(made.path()), schemaOf(saved.path()));
        QCOMPARE(made.rowCount(), 0);
        QVERIFY(saveAndWait(made.path(), sampleRecord("a1")).isDone());
        QCOMPARE(made.rowCount(), 1);
        // Nothing is left beside it.
        QCOMPARE(QDir(made.folder()).entryList(QDir::Files), QStringList{"register.gvb"});
    }

    // A name that is taken keeps what it holds; so does a name whose earlier file's journal
    // would be played into the new one.
    void takenNamesAreRefused_data() {
        QTest::addColumn<QString>("present");
        QTest::addColumn<int>("outcome");
        QTest::newRow("a register") << "register.gvb" << int(NewRegister::Outcome::Exists);
        QTest::newRow("any other file") << "register.gvb" << int(NewRegister::Outcome::Exists);
        QTest::newRow("a folder") << "register.gvb/" << int(NewRegister::Outcome::Exists);
        QTest::newRow("a journal") << "register.gvb-journal" << int(NewRegister::Outcome::StaleJournal);
        QTest::newRow("a write-ahead log") << "register.gvb-wal" << int(NewRegister::Outcome::StaleJournal);
    }
    void takenNamesAreRefused() {
        QFETCH(QString, present);
        QFETCH(int, outcome);
        TempDatabase db;
        const QString there = db.folder() + '/' + present;
        if (present.endsWith('/')) {
            QVERIFY(QDir().mkpath(there));
        } else if (QString(QTest::currentDataTag()) == "a register") {
            QVERIFY(saveAndWait(db.path(), sampleRecord("kept")).isDone());
        } else {
            QFile file(there);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a register");
        }
        const QByteArray before = contentOf(there);
        QCOMPARE(int(NewRegister::create(db.path())), outcome);
        QCOMPARE(contentOf(there), before);
        if (QString(QTest::currentDataTag()) == "a register")
            QVERIFY(db.row("kept"));
        if (outcome == int(NewRegister::Outcome::StaleJournal))
            QVERIFY(!QFile::exists(db.path()));
    }

    void missingFolderFails() {
        QTemporaryDir dir;
        QString error;
        QCOMPARE(NewRegister::create(dir.filePath("gone/r.gvb"), &error), NewRegister::Outcome::Failed);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("gone")));
    }

    // Killed at any point, a child leaves under each name nothing or a complete register.
    void killedAnywhereLeavesNothingOrTheWhole() {
        QTemporaryDir dir;
        const QString reference = dir.filePath("reference.gvb");
        QString error;
        QVERIFY2(NewRegister::create(reference, &error) == NewRegister::Outcome::Created, qPrintable(error));
        const QStringList whole = schemaOf(reference);
        QRandomGenerator random(25);
        int complete = 0;
        for (int round = 0; round < 30; ++round) {
            const QString folder = dir.filePath(QString::number(round));
            QVERIFY(QDir().mkpath(folder));
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({"--make-registers", folder});
            child.start();
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(30000));
            // Some time for a few registers, then a kill somewhere inside one.
            QTest::qSleep(10 + int(random.bounded(60)));
            child.kill();
            QVERIFY(child.waitForFinished());
            for (const QString& name : QDir(folder).entryList({"*.gvb"}, QDir::Files)) {
                const QString path = folder + '/' + name;
                QCOMPARE(schemaOf(path), whole);
                ++complete;
            }
            // What the killed creation left goes when that name is made again.
            for (const QString& name : QDir(folder).entryList({"*.gvb.new-*"}, QDir::Files)) {
                const QString target = folder + '/' + name.left(name.indexOf(".new-"));
                if (!QFile::exists(target))
                    QCOMPARE(NewRegister::create(target), NewRegister::Outcome::Created);
            }
            QCOMPARE(QDir(folder).entryList({"*.new-*"}, QDir::Files), QStringList());
        }
        QVERIFY(complete > 0);
    }

    // Only the names a creation builds under are taken for its leftovers.
    void leftoversOfAStoppedCreationGo() {
        TempDatabase db;
        const QStringList leftovers{"register.gvb.new-0123abcd", "register.gvb.new-0123abcd-journal"};
        const QStringList kept{"register.gvb.new-notes.txt", "other.gvb.new-0123abcd",
                               "register.gvb.new-0123abcd.bak"};
        for (const QString& name : leftovers + kept) {
            QFile file(db.folder() + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QCOMPARE(NewRegister::create(db.path()), NewRegister::Outcome::Created);
        QStringList expected = kept;
        expected << "register.gvb";
        expected.sort();
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files, QDir::Name), expected);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--make-registers") == 0) {
        QCoreApplication app(argc, argv);
        return childMakesRegisters(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestNewRegister test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_newregister.moc"
