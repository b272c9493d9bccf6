#include "ArchiveBuilder.h"
#include "FileSizeLimit.h"
#include "FileTree.h"
#include "RegisterBackup.h"
#include "RegisterRestore.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "TestWorkerContext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>

namespace {
// Picture files of a register: bytes that do not compress, in two folders.
void addImages(const QString& imageFolder, int size = 6000) {
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < size; ++i)
        noise.append(char((x = x * 1103515245u + 12345u) >> 24));
    writeFile(imageFolder + "/item1.jpg", noise);
    writeFile(imageFolder + "/写真 2.jpg", noise.left(100));
    writeFile(imageFolder + "/old/item0.jpg", "JPEG");
}

// Makes the archive's headers (the entry's own and the central list's) say that the entry of
// that name unpacks to size bytes.
void declareSize(const QString& archive, const QByteArray& name, quint32 size) {
    QByteArray bytes = readAll(archive);
    const auto le16 = [&](qsizetype at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
    int patched = 0;
    for (const auto& [signature, nameLengthAt, nameAt, sizeAt] :
         {std::tuple{QByteArray("PK\x03\x04"), 26, 30, 22},
          std::tuple{QByteArray("PK\x01\x02"), 28, 46, 24}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, le16(at + nameLengthAt)) != name)
                continue;
            for (int k = 0; k < 4; ++k)
                bytes[at + sizeAt + k] = char(size >> (8 * k));
            ++patched;
        }
    }
    QCOMPARE(patched, 2);
    writeFile(archive, bytes);
}

QByteArray databaseBytes() {
    TempDatabase db;
    db.createTable();
    db.insertRow({"h1", "title"});
    return readAll(db.path());
}
} // namespace

class TestRegisterBackup : public QObject {
    Q_OBJECT
private slots:
    void proposesTheArchiveName();
    void backupAndRestoreGiveTheSameRegister();
    void backupWhileAnotherConnectionWrites();
    void hostileArchivesWriteNothing_data();
    void hostileArchivesWriteNothing();
    void linkedFolderInTheTargetIsRefused();
    void restoreReplacesOnlyWhenAllowed();
    void entryPastItsDeclaredSizeIsRefused();
    void unusableDatabaseIsNotRestored_data();
    void unusableDatabaseIsNotRestored();
    void fullDiskLeavesNoArchive_data();
    void fullDiskLeavesNoArchive();
    void cancelLeavesNoArchive();
    void refusesAnArchiveInsideTheImageFolder();
};

void TestRegisterBackup::proposesTheArchiveName() {
    QCOMPARE(RegisterBackup::proposedArchivePath("/data/2015.gvb", QDate(2026, 3, 7)),
             QStringLiteral("/data/2015_20260307.zip"));
    QCOMPARE(RegisterBackup::proposedArchivePath("/data/my.shop.gvb", QDate(2026, 12, 20)),
             QStringLiteral("/data/my.shop_20261220.zip"));
}

void TestRegisterBackup::backupAndRestoreGiveTheSameRegister() {
    TempDatabase db(QStringLiteral("2015.gvb"));
    db.createTable();
    db.insertSyntheticRows(300);
    db.insertRow({"img1", "写真つき", "s", "", "", "", "", "", "",          "",          "",
                  "",     "",         "",  "", "", "", "", "", "item1.jpg", "写真 2.jpg"});
    addImages(db.folder() + "/2015");
    QVERIFY(QDir().mkpath(db.folder() + "/2015/empty"));

    const QString archive = db.folder() + "/backup.zip";
    TestWorkerContext ctx;
    const WorkResult made = RegisterBackup::write(db.path(), archive, &ctx);
    QVERIFY2(made.isDone(), qPrintable(made.message));
    QVERIFY(!ctx.reports.isEmpty());
    QVERIFY(std::is_sorted(ctx.reports.begin(), ctx.reports.end()));
    QCOMPARE(ctx.reports.last(), 1000);
    // Only the archive is new beside the register.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), (QStringList{"2015.gvb", "backup.zip"}));

    QTemporaryDir target;
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, target.path(), plan).isDone());
    QCOMPARE(plan.databaseName, QStringLiteral("2015.gvb"));
    QVERIFY(plan.existing.isEmpty());
    const WorkResult restored = RegisterRestore::extract(plan, false, nullptr);
    QVERIFY2(restored.isDone(), qPrintable(restored.message));
    QCOMPARE(RegisterRestore::restoredDatabasePath(plan), target.filePath("2015.gvb"));

    QCOMPARE(storedRows(target.filePath("2015.gvb")), storedRows(db.path()));
    QCOMPARE(tree(target.filePath("2015")), tree(db.folder() + "/2015"));
    // Nothing else is left in the target: no temporary folder.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"2015", "2015.gvb"}));
}

void TestRegisterBackup::backupWhileAnotherConnectionWrites() {
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(30000);
    // Rows go in by saves of 50 each, all through the backup; a copy holds whole saves only.
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread writer([&] {
        sqlite3* c = nullptr;
        sqlite3_open(db.path().toUtf8().constData(), &c);
        sqlite3_busy_timeout(c, 5000);
        for (int n = 0; !stop; ++n) {
            QByteArray sql = "BEGIN;";
            for (int k = 0; k < 50; ++k)
                sql += "insert into GAVELO(AUCTIONID,TITLE) values('w" + QByteArray::number(n * 50 + k) +
                       "','" + QByteArray(200, 'w') + "');";
            sql += "COMMIT;";
            if (sqlite3_exec(c, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++saves;
            else
                sqlite3_exec(c, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(c);
    });
    QVERIFY(QTest::qWaitFor([&] { return saves > 2; }, 10000));
    const QString archive = db.folder() + "/busy.zip";
    const WorkResult made = RegisterBackup::write(db.path(), archive, nullptr);
    stop = true;
    writer.join();
    QVERIFY2(made.isDone(), qPrintable(made.message));

    QTemporaryDir target;
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, target.path(), plan).isDone());
    QVERIFY(RegisterRestore::extract(plan, false, nullptr).isDone()); // integrity checked there
    const int rows = int(storedRows(RegisterRestore::restoredDatabasePath(plan)).size());
    QVERIFY2(rows >= 30000 + 150 && (rows - 30000) % 50 == 0, qPrintable(QString::number(rows)));
}

void TestRegisterBackup::hostileArchivesWriteNothing_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("parent step") << QByteArray("../x") << 0100644u << QStringLiteral("「..」があります");
    QTest::newRow("parent step inside")
        << QByteArray("reg/../../x") << 0100644u << QStringLiteral("「..」があります");
    QTest::newRow("absolute path") << QByteArray("/tmp/x") << 0100644u << QStringLiteral("絶対パスです");
    QTest::newRow("drive letter") << QByteArray("C:/x") << 0100644u
                                  << QStringLiteral("ドライブ名または「:」があります");
    QTest::newRow("backslash") << QByteArray("..\\x") << 0100644u << QStringLiteral("名前に「\\」があります");
    QTest::newRow("symbolic link") << QByteArray("reg/link") << 0120777u
                                   << QStringLiteral("ファイルでもフォルダーでもありません（リンクなど）");
    // A journal placed beside the new database would be played into it on the first open.
    const QString journal = QStringLiteral("DBファイルの作業ファイル（-journal, -wal, -shm）です。"
                                           "新しいDBファイルに古い変更が書き戻されるため復元しません");
    QTest::newRow("rollback journal") << QByteArray("reg.gvb-journal") << 0100644u << journal;
    QTest::newRow("write-ahead log") << QByteArray("REG.GVB-WAL") << 0100644u << journal;
    QTest::newRow("shared memory file") << QByteArray("reg.gvb-shm") << 0100644u << journal;
    QTest::newRow("staging folder's name") << QByteArray(".gavelo-restore-abc123/intent") << 0100644u
                                           << QStringLiteral("復元の作業用フォルダーの名前です");
}

void TestRegisterBackup::hostileArchivesWriteNothing() {
    QFETCH(QByteArray, name);
    QFETCH(quint32, mode);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString archive = root.filePath("hostile.zip");
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", databaseBytes());
        b.add(name, mode == 0120777u ? QByteArray("/etc/passwd") : QByteArray("payload"), mode);
        b.close();
    }
    QVERIFY(QDir(root.path()).mkdir("target"));
    const QString target = root.filePath("target");
    const QMap<QString, QByteArray> before = tree(root.path());

    RestorePlan plan;
    const WorkResult r = RegisterRestore::inspect(archive, target, plan);
    QVERIFY(r.isError());
    QCOMPARE(r.message, QStringLiteral("このバックアップファイルは復元できません。\n項目「%1」: %2")
                            .arg(QString::fromUtf8(name), reason));
    // Unpacking it anyway, as a plan made for another archive would, is refused the same way.
    plan.archivePath = archive;
    plan.targetFolder = target;
    plan.databaseName = "reg.gvb";
    QVERIFY(RegisterRestore::extract(plan, true, nullptr).isError());
    QCOMPARE(tree(root.path()), before);
    QVERIFY(!QFileInfo::exists("/tmp/x"));
}

void TestRegisterBackup::linkedFolderInTheTargetIsRefused() {
#ifndef Q_OS_UNIX
    QSKIP("needs a symbolic link to a folder");
#endif
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", databaseBytes());
        b.add("reg/a.jpg", "picture");
        b.close();
    }
    QVERIFY(QDir(root.path()).mkpath("target"));
    QVERIFY(QDir(root.path()).mkpath("elsewhere"));
    QVERIFY(QFile::link(root.filePath("elsewhere"), root.filePath("target/reg")));
    RestorePlan plan;
    const WorkResult r = RegisterRestore::inspect(archive, root.filePath("target"), plan);
    QVERIFY(r.isError());
    QVERIFY2(r.message.contains(QStringLiteral("がリンクです")), qPrintable(r.message));
    QVERIFY(QDir(root.filePath("elsewhere")).isEmpty());
    QVERIFY(!QFileInfo::exists(root.filePath("target/reg.gvb")));
}

void TestRegisterBackup::restoreReplacesOnlyWhenAllowed() {
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    const QByteArray database = databaseBytes();
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", database);
        b.add("reg/", {}, 040755);
        b.add("reg/a.jpg", "new picture");
        b.add("reg/b.jpg", "another");
        b.close();
    }
    writeFile(root.filePath("t/reg.gvb"), "earlier register");
    writeFile(root.filePath("t/reg/a.jpg"), "earlier picture");
    writeFile(root.filePath("t/reg/keep.jpg"), "kept");
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, root.filePath("t"), plan).isDone());
    QCOMPARE(plan.existing, (QStringList{"reg.gvb", "reg/a.jpg"}));

    const QMap<QString, QByteArray> before = tree(root.filePath("t"));
    QVERIFY(RegisterRestore::extract(plan, false, nullptr).isError());
    QCOMPARE(tree(root.filePath("t")), before);

    QVERIFY(RegisterRestore::extract(plan, true, nullptr).isDone());
    QCOMPARE(readAll(root.filePath("t/reg.gvb")), database);
    QCOMPARE(readAll(root.filePath("t/reg/a.jpg")), QByteArray("new picture"));
    QCOMPARE(readAll(root.filePath("t/reg/b.jpg")), QByteArray("another"));
    QCOMPARE(readAll(root.filePath("t/reg/keep.jpg")), QByteArray("kept"));
}

// An entry whose list says 10 bytes but that inflates to far more stops at the eleventh: the
// disk's room was checked against what the list says.
void TestRegisterBackup::entryPastItsDeclaredSizeIsRefused() {
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", databaseBytes());
        b.add("reg/big.jpg", QByteArray(4 << 20, 'z'));
        b.close();
    }
    declareSize(archive, "reg/big.jpg", 10);
    QVERIFY(QDir(root.path()).mkdir("t"));
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, root.filePath("t"), plan).isDone());
    QCOMPARE(plan.unpackedBytes, quint64(databaseBytes().size() + 10));
    TestWorkerContext ctx;
    const WorkResult r = RegisterRestore::extract(plan, false, &ctx);
    QCOMPARE(r.message, QStringLiteral("このバックアップファイルは復元できません。\n項目「reg/big.jpg」: "
                                       "一覧にある大きさ（10 バイト）を超えて展開されます。"
                                       "壊れているか、作り替えられたファイルです"));
    QVERIFY(std::all_of(ctx.reports.begin(), ctx.reports.end(), [](int v) { return v >= 0 && v <= 1000; }));
    QVERIFY(QDir(root.filePath("t")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestRegisterBackup::unusableDatabaseIsNotRestored_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("reason");
    QByteArray damaged = databaseBytes();
    // The header of the table's page overwritten: still a database file, no longer a sound one.
    damaged.replace(4096, 12, QByteArray(12, '\xA5'));
    QTest::newRow("damaged page") << damaged << QStringLiteral("壊れています");
    QTest::newRow("empty file") << QByteArray()
                                << QStringLiteral("Gaveloのデータ（GAVELO 表）がありません。");
    TempDatabase other;
    other.exec("create table NOTES(x text)");
    other.exec("insert into NOTES values('a')");
    QTest::newRow("without the record table")
        << readAll(other.path()) << QStringLiteral("Gaveloのデータ（GAVELO 表）がありません。");
    QTest::newRow("no database") << QByteArray("AUCTIONID,TITLE\r\nx1,text\r\n").repeated(300)
                                 << QStringLiteral("SQLiteのデータベースではないか、壊れています。");
}

// Over a register that is there: the archive's database is checked before anything of the
// target is moved, so the register stays as it was.
void TestRegisterBackup::unusableDatabaseIsNotRestored() {
    QFETCH(QByteArray, database);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", database);
        b.add("reg/a.jpg", "picture");
        b.close();
    }
    writeFile(root.filePath("t/reg.gvb"), databaseBytes());
    writeFile(root.filePath("t/reg/a.jpg"), "earlier picture");
    const QMap<QString, QByteArray> before = tree(root.filePath("t"));
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, root.filePath("t"), plan).isDone());
    const WorkResult r = RegisterRestore::extract(plan, true, nullptr);
    QVERIFY(r.isError());
    QVERIFY2(r.message.startsWith(
                 QStringLiteral("バックアップの中のDBファイルは使えません。復元先は変更していません。\n")),
             qPrintable(r.message));
    QVERIFY2(r.message.contains(reason), qPrintable(r.message));
    QCOMPARE(tree(root.filePath("t")), before);
}

void TestRegisterBackup::fullDiskLeavesNoArchive_data() {
    QTest::addColumn<qint64>("room");
    QTest::addColumn<QString>("message");
    // Room measured from the size of the database file (each file of the process may grow to
    // that size and no further); the pictures make the archive larger than the database.
    QTest::newRow("during the copy") << qint64(-20000) << QStringLiteral("DBファイルの写しを作れません");
    QTest::newRow("during the archive")
        << qint64(8192) << QStringLiteral("バックアップファイルに書き込めません");
}

void TestRegisterBackup::fullDiskLeavesNoArchive() {
#ifdef Q_OS_UNIX
    QFETCH(qint64, room);
    QFETCH(QString, message);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(2000);
    addImages(db.folder() + "/register", 400000);
    const QString archive = db.folder() + "/backup.zip";
    writeFile(archive, "an earlier backup");
    const QMap<QString, QByteArray> before = tree(db.folder());

    WorkResult r;
    {
        FileSizeLimit full(rlim_t(QFileInfo(db.path()).size() + room));
        r = RegisterBackup::write(db.path(), archive, nullptr);
    }
    QVERIFY(r.isError());
    QVERIFY2(r.message.startsWith(message), qPrintable(r.message));
    QCOMPARE(tree(db.folder()), before);
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void TestRegisterBackup::cancelLeavesNoArchive() {
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(3000);
    addImages(db.folder() + "/register");
    const QString archive = db.folder() + "/backup.zip";
    writeFile(archive, "an earlier backup");
    const QMap<QString, QByteArray> before = tree(db.folder());
    // Once in each stage: the copy, the writing, the check.
    for (const int at : {0, 200, 900}) {
        TestWorkerContext ctx;
        ctx.cancelWhen = [at](int value) { return value >= at; };
        QVERIFY2(RegisterBackup::write(db.path(), archive, &ctx).isCancelled(),
                 qPrintable(QString::number(at)));
        QCOMPARE(tree(db.folder()), before);
    }
}

void TestRegisterBackup::refusesAnArchiveInsideTheImageFolder() {
    TempDatabase db;
    db.createTable();
    addImages(db.folder() + "/register");
    const QMap<QString, QByteArray> before = tree(db.folder());
    const WorkResult r = RegisterBackup::write(db.path(), db.folder() + "/register/old/backup.zip", nullptr);
    QVERIFY(r.isError());
    QCOMPARE(r.message, QStringLiteral("バックアップファイルは画像フォルダーの外に保存してください。"));
    QCOMPARE(tree(db.folder()), before);
    // A folder that merely begins with the same name is another folder.
    QVERIFY(RegisterBackup::write(db.path(), db.folder() + "/register2.zip", nullptr).isDone());
}

QTEST_GUILESS_MAIN(TestRegisterBackup)
#include "tst_registerbackup.moc"
