#include "ArchiveBuilder.h"
#include "exchange/RegisterRestore.h"
#include "exchange/RestoreStaging.h"
#include "support/FileTree.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

// A restore killed at every step in turn. The program runs itself as a child that restores an
// archive over a register and stops at its Nth step (each step that changes a file); the test
// kills it there, runs what the next open of the folder runs, and finds the target either
// exactly as it was or exactly as the archive holds it, with nothing of the restore left.
namespace {
const char* const kChildVariable = "GAVELO_RESTORE_CHILD";

// Stops the child for good at step stopAt (0: never). Each step is reported on its own line,
// the stop as "stopped".
void stopAtStep(int stopAt, int& steps) {
    RestoreStaging::setStepHookForTesting([&steps, stopAt](const QString& what) {
        ++steps;
        std::printf("step %d %s\n", steps, qPrintable(what));
        if (steps == stopAt) {
            std::printf("stopped\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);
        }
        std::fflush(stdout);
    });
}

// What the placing child unpacks and places for a name: a picture replacing the old one of
// that name, a new picture beside it, and a new folder holding one.
const QByteArray kNewPicture = "new picture";

QStringList placedNames(const QString& name) {
    return {QStringLiteral("reg/") + name, QStringLiteral("reg/new ") + name,
            QStringLiteral("reg/folder ") + name + QStringLiteral("/x.jpg")};
}

// The child: restores argv's archive into argv's folder, stopping at step argv[2]. Given
// "place" and a hex-encoded name first, it places the files of placedNames() through the
// staging folder itself instead, as a restore does once all is unpacked.
int runChild(const QStringList& args) {
    int steps = 0;
    if (args.value(0) == QLatin1String("place")) {
        const QString name = QString::fromUtf8(QByteArray::fromHex(args.value(1).toLatin1()));
        const QString target = args.value(2);
        stopAtStep(args.value(3).toInt(), steps);
        QString error;
        const std::unique_ptr<RestoreStaging> staging = RestoreStaging::create(target, error);
        if (!staging) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
        const QStringList names = placedNames(name);
        std::vector<RestoreStaging::Move> moves;
        for (const QString& n : names) {
            QFile file(staging->unpackedPath(n));
            if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly) ||
                file.write(kNewPicture) != kNewPicture.size())
                return 1;
            moves.push_back({n, QFileInfo::exists(target + "/" + n), true});
        }
        const WorkResult r = staging->place({QStringLiteral("reg/folder ") + name}, moves);
        std::printf("%s %d\n", r.isDone() ? "done" : qPrintable(r.message), steps);
        return r.isDone() ? 0 : 1;
    }
    const QString archive = args.value(0);
    const QString target = args.value(1);
    stopAtStep(args.value(2).toInt(), steps);
    RestorePlan plan;
    const WorkResult r = restoreReplacing(archive, target, plan);
    std::printf("%s %d\n", r.isDone() ? "done" : qPrintable(r.message), steps);
    return r.isDone() ? 0 : 1;
}

// A register whose last save was cut short: its journal is hot, and opening the file would
// play it back. Made by copying both files while a transaction that spilled pages to the
// database is still open.
void writeRegisterWithHotJournal(const QString& folder) {
    TempDatabase db(QStringLiteral("reg.gvb"));
    db.createTable();
    db.insertSyntheticRows(400);
    sqlite3* c = nullptr;
    QCOMPARE(sqlite3_open(db.path().toUtf8().constData(), &c), SQLITE_OK);
    QCOMPARE(
        sqlite3_exec(c,
                     "PRAGMA cache_size=1; BEGIN; update GAVELO set TITLE = 'changed by the cut save' || "
                     "AUCTIONID, DESCRIPTION = hex(randomblob(300));",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    QVERIFY(QFileInfo::exists(db.path() + "-journal"));
    QVERIFY(QFile::copy(db.path(), folder + "/reg.gvb"));
    QVERIFY(QFile::copy(db.path() + "-journal", folder + "/reg.gvb-journal"));
    sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(c);
}

// The register before the restore: the file with its hot journal, a picture the archive
// replaces and one it does not hold.
void writeOldRegister(const QString& folder) {
    writeRegisterWithHotJournal(folder);
    writeFile(folder + "/reg/a.jpg", "old picture a");
    writeFile(folder + "/reg/mine.jpg", "a picture of the user's own");
}

QByteArray archivedDatabase() {
    TempDatabase db(QStringLiteral("reg.gvb"));
    db.createTable();
    db.insertRow({"restored1", "復元された記録"});
    db.insertRow({"restored2", "もう一件"});
    return readAll(db.path());
}

// The rows the register holds once opened as the program opens it (which plays a hot journal
// back), none of them changed by the save that was cut short.
int rowsAsOpened(const QString& path) {
    sqlite3* c = nullptr;
    int rows = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &c) == SQLITE_OK &&
        sqlite3_prepare_v2(c, "select count(*) from GAVELO where TITLE not like 'changed by%'", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(c);
    return rows;
}

struct ChildRun {
    QString output;
    bool stopped = false;
    bool finished = false;
};

ChildRun runChildProcess(const QStringList& args) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    ChildRun run;
    if (!child.waitForStarted(30000))
        return run;
    QByteArray out;
    const QDeadlineTimer deadline(120000);
    // Lines end in "\r\n" on Windows.
    while (child.state() != QProcess::NotRunning && !out.contains("stopped") && !deadline.hasExpired()) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    out += child.readAllStandardOutput();
    run.stopped = out.contains("stopped");
    if (run.stopped || deadline.hasExpired()) {
        child.kill();
        child.waitForFinished(30000);
    } else {
        run.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    run.output = QString::fromUtf8(out);
    return run;
}

ChildRun runRestoreChild(const QString& archive, const QString& target, int stopAt) {
    return runChildProcess({archive, target, QString::number(stopAt)});
}

ChildRun runPlaceChild(const QString& name, const QString& target, int stopAt) {
    return runChildProcess({QStringLiteral("place"), QString::fromLatin1(name.toUtf8().toHex()), target,
                            QString::number(stopAt)});
}

// An intent left by a killed restore, as the staging folder holds it.
QString writeStaging(const QString& target, const QByteArray& intent) {
    const QString staging = target + "/.gavelo-restore-abc123";
    writeFile(staging + "/intent", intent);
    return staging;
}
} // namespace

class TestRestoreCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAnywhereLeavesTheOldRegisterOrTheNewOne();
    void placingKilledAnywhereIsUndoneWhateverTheNames_data();
    void placingKilledAnywhereIsUndoneWhateverTheNames();
    void intentOfAnEarlierVersionIsStillUndone();
    void intentThatCannotBeReadIsReportedAndKept_data();
    void intentThatCannotBeReadIsReportedAndKept();
};

void TestRestoreCrash::killedAnywhereLeavesTheOldRegisterOrTheNewOne() {
    QTemporaryDir root;
    const QString archive = root.filePath("backup.zip");
    const QByteArray database = archivedDatabase();
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", database);
        b.add("reg/", {}, 040755);
        b.add("reg/a.jpg", QByteArray(70000, 'a'));
        b.add("reg/b.jpg", "new picture b");
        b.add("reg/2019/c.jpg", "new picture in a new folder");
        b.close();
    }
    const QString fixture = root.filePath("fixture");
    QVERIFY(QDir().mkpath(fixture));
    writeOldRegister(fixture);
    const QMap<QString, QByteArray> before = tree(fixture);
    QVERIFY(before.contains("reg.gvb-journal"));

    // Uninterrupted, the restore takes this many steps and leaves this.
    const QString whole = root.filePath("whole");
    QVERIFY(QDir().mkpath(whole));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!it.value().isEmpty())
            writeFile(whole + "/" + it.key(), it.value());
    const ChildRun first = runRestoreChild(archive, whole, 0);
    QVERIFY2(first.finished, qPrintable(first.output));
    const int steps = first.output.section(QLatin1Char(' '), -1).trimmed().toInt();
    QVERIFY2(steps >= 10, qPrintable(first.output));
    const QMap<QString, QByteArray> after = tree(whole);
    QCOMPARE(after.value("reg.gvb"), database);
    QVERIFY(!after.contains("reg.gvb-journal"));
    QCOMPARE(after.value("reg/mine.jpg"), QByteArray("a picture of the user's own"));
    QCOMPARE(after.value("reg/2019/c.jpg"), QByteArray("new picture in a new folder"));
    QCOMPARE(storedRows(whole + "/reg.gvb").size(), 2);

    int undone = 0;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        const QString target = root.filePath(QStringLiteral("kill%1").arg(stopAt));
        QVERIFY(QDir().mkpath(target));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!it.value().isEmpty())
                writeFile(target + "/" + it.key(), it.value());
        const ChildRun run = runRestoreChild(archive, target, stopAt);
        QVERIFY2(run.stopped, qPrintable(run.output));
        const QString at = run.output.trimmed().section(QLatin1Char('\n'), -2, -2).trimmed();

        // What the program does when it next opens the register there.
        const RestoreStaging::Recovery recovery = RegisterRestore::recoverInterrupted(target + "/reg.gvb");
        QVERIFY(recovery.stuck.isEmpty());
        undone += recovery.undone;
        const QMap<QString, QByteArray> found = tree(target);
        QVERIFY2(found == before || found == after,
                 qPrintable(QStringLiteral("killed at %1: %2").arg(at, QStringList(found.keys()).join(' '))));
        if (found == before) {
            // The hot journal is back beside its own file and plays into that one only.
            QCOMPARE(rowsAsOpened(target + "/reg.gvb"), 400);
        }
    }
    // Some kills came after the first move, so that undoing was put to the test.
    QVERIFY(undone > 0);
}

void TestRestoreCrash::placingKilledAnywhereIsUndoneWhateverTheNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("scan 2024.jpg");
    // Names no restore unpacks any more, but the file the moves are listed in must hold any
    // name it is given: a tab or a line break once made it unreadable, and nothing was undone.
#ifndef Q_OS_WIN
    QTest::newRow("tab") << QStringLiteral("scan\t2024.jpg");
    QTest::newRow("line feed") << QStringLiteral("scan\n2024.jpg");
    QTest::newRow("carriage return") << QStringLiteral("scan\r2024.jpg");
    QTest::newRow("percent and all") << QStringLiteral("%41\t\r\n%.jpg");
#endif
}

void TestRestoreCrash::placingKilledAnywhereIsUndoneWhateverTheNames() {
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString fixture = root.filePath("fixture");
    writeFile(fixture + "/reg.gvb", "the register");
    writeFile(fixture + "/reg/" + name, "old picture");
    const QMap<QString, QByteArray> before = tree(fixture);
    QMap<QString, QByteArray> after = before;
    for (const QString& n : placedNames(name))
        after.insert(n, kNewPicture);
    after.insert("reg/folder " + name, {});

    const auto copyFixture = [&](const QString& target) {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!it.value().isEmpty())
                writeFile(target + "/" + it.key(), it.value());
    };
    const QString whole = root.filePath("whole");
    copyFixture(whole);
    const ChildRun first = runPlaceChild(name, whole, 0);
    QVERIFY2(first.finished, qPrintable(first.output));
    QCOMPARE(tree(whole), after);
    const int steps = first.output.section(QLatin1Char(' '), -1).trimmed().toInt();
    QVERIFY2(steps >= 8, qPrintable(first.output));

    int undone = 0;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        const QString target = root.filePath(QStringLiteral("kill%1").arg(stopAt));
        copyFixture(target);
        const ChildRun run = runPlaceChild(name, target, stopAt);
        QVERIFY2(run.stopped, qPrintable(run.output));
        const RestoreStaging::Recovery recovery = RegisterRestore::recoverInterrupted(target + "/reg.gvb");
        QVERIFY2(recovery.stuck.isEmpty(), qPrintable(QStringLiteral("killed at step %1").arg(stopAt)));
        undone += recovery.undone;
        const QMap<QString, QByteArray> found = tree(target);
        QVERIFY2(found == before || found == after,
                 qPrintable(QStringLiteral("killed at step %1: %2")
                                .arg(stopAt)
                                .arg(QStringList(found.keys()).join(' '))));
    }
    QVERIFY(undone > 0);
}

void TestRestoreCrash::intentOfAnEarlierVersionIsStillUndone() {
    // Killed after the old picture went aside and the new one was placed.
    QTemporaryDir target;
    writeFile(target.filePath("reg.gvb"), "the register");
    writeFile(target.filePath("reg/a.jpg"), "new picture");
    writeFile(target.filePath("reg/b.jpg"), "new picture where there was none");
    const QString staging = writeStaging(target.path(), "gavelo-restore 1\n"
                                                        "file\t1\t1\treg/a.jpg\n"
                                                        "file\t0\t1\treg/b.jpg\n");
    writeFile(staging + "/old/reg/a.jpg", "old picture");
    const RestoreStaging::Recovery recovery = RegisterRestore::recoverInterrupted(target.filePath("reg.gvb"));
    QCOMPARE(recovery.undone, 1);
    QVERIFY(recovery.stuck.isEmpty());
    const QMap<QString, QByteArray> expected{
        {"reg", {}}, {"reg.gvb", "the register"}, {"reg/a.jpg", "old picture"}};
    QCOMPARE(tree(target.path()), expected);
}

void TestRestoreCrash::intentThatCannotBeReadIsReportedAndKept_data() {
    QTest::addColumn<QByteArray>("intent");
    QTest::newRow("no header") << QByteArray("file\t1\t1\treg/a.jpg\n");
    QTest::newRow("unknown version") << QByteArray("gavelo-restore 9\nfile\t1\t1\treg/a.jpg\n");
    // What an earlier version wrote for a name holding a line feed.
    QTest::newRow("name broken over lines")
        << QByteArray("gavelo-restore 1\nfile\t1\t1\treg/scan\n2024.jpg\n");
    QTest::newRow("name broken by a tab") << QByteArray("gavelo-restore 1\nfile\t1\t1\treg/scan\t2024.jpg\n");
    QTest::newRow("name leading out") << QByteArray("gavelo-restore 2\nfile\t1\t1\t..%2Fa.jpg\n");
}

void TestRestoreCrash::intentThatCannotBeReadIsReportedAndKept() {
    QFETCH(QByteArray, intent);
    QTemporaryDir target;
    writeFile(target.filePath("reg.gvb"), "the register");
    writeFile(target.filePath("reg/a.jpg"), "new picture");
    const QString staging = writeStaging(target.path(), intent);
    writeFile(staging + "/old/reg/a.jpg", "old picture");
    const QMap<QString, QByteArray> before = tree(target.path());

    const RestoreStaging::Recovery recovery = RegisterRestore::recoverInterrupted(target.filePath("reg.gvb"));
    QCOMPARE(recovery.undone, 0);
    QCOMPARE(recovery.stuck, QStringList{staging});
    // Nothing touched: what was kept aside is still there for the user.
    QCOMPARE(tree(target.path()), before);
    const QString message = RegisterRestore::stuckRestoreMessage(recovery.stuck);
    QVERIFY2(message.contains(QDir::toNativeSeparators(staging)), qPrintable(message));

    // And no restore goes on top of it.
    RestorePlan plan;
    const WorkResult r = RegisterRestore::inspect(target.filePath("none.zip"), target.path(), plan);
    QVERIFY(!r.isDone());
    QCOMPARE(r.message, message);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        return runChild(app.arguments().mid(1));
    }
    QCoreApplication app(argc, argv);
    TestRestoreCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_restorecrash.moc"
