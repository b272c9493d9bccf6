/*
 * Tests backup and restore of a register on real files: the database and its picture folder go
 * into a zip and come out the same, or the call fails and leaves the disk as it was. Many tests of
 * a refusal take a tree() snapshot, make the call, check the wording of the message and compare
 * the snapshot. A restore takes two steps: inspect fills a RestorePlan from the archive, then
 * extract unpacks by that plan. Archives that lie are made with ArchiveBuilder, by patching
 * headers or byte by byte, and the tests on a full disk continue in a child process.
 */
#include "ArchiveBuilder.h"
#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "support/FileSizeLimit.h"
#include "support/FileTree.h"
#include "support/HotJournal.h"
#include "support/ReadOnlyPath.h"
#include "support/SmallDisk.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"
#include "support/TestWorkerContext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <tuple>

namespace {
// Picture files of a register: bytes that do not compress, in two folders.
void addImages(const QString& imageFolder, int size = 6000) {
    // A linear congruential generator with a fixed seed gives the same bytes in each run. The
    // quint32 wraps modulo 2^32, and the top byte is taken because the low bits of such a
    // generator repeat quickly. The archive therefore grows by about size bytes, which the
    // full-disk tests count on.
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < size; ++i)
        noise.append(char((x = x * 1103515245u + 12345u) >> 24));
    writeFile(imageFolder + "/item1.jpg", noise);
    writeFile(imageFolder + "/写真 2.jpg", noise.left(100));
    // The subfolder old is also where refusesAnArchiveInsideTheImageFolder tries to put its
    // archive, so it has to exist.
    writeFile(imageFolder + "/old/item0.jpg", "JPEG");
}

// Makes the archive's headers (the entry's own and the central list's) say that the entry of
// that name unpacks to size bytes.
void declareSize(const QString& archive, const QByteArray& name, quint32 size) {
    // The archive is changed as plain bytes, since a zip library would write the true size. The
    // compressed data stays as it is; the two headers alone change.
    QByteArray bytes = readAll(archive);
    const auto le16 = [&](qsizetype at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
    int patched = 0;
    // Offsets counted from the signature: where the name's length, the name and the unpacked size
    // stand. The two kinds of header place them differently, for example the name at 30 in the
    // entry's own header and at 46 in the central record.
    for (const auto& [signature, nameLengthAt, nameAt, sizeAt] :
         {std::tuple{QByteArray("PK\x03\x04"), 26, 30, 22},
          std::tuple{QByteArray("PK\x01\x02"), 28, 46, 24}}) {
        // The four signature bytes may also turn up inside compressed data, so a hit counts only
        // when the name at its place matches in full.
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, le16(at + nameLengthAt)) != name)
                continue;
            // The size goes in with its lowest byte first: 10 becomes 0A 00 00 00.
            for (int k = 0; k < 4; ++k)
                bytes[at + sizeAt + k] = char(size >> (8 * k));
            ++patched;
        }
    }
    // One header of each kind must have matched. On a mismatch QCOMPARE returns from this helper
    // before the file is written, and the test is marked as failed.
    QCOMPARE(patched, 2);
    writeFile(archive, bytes);
}

// An archive in the zip64 form, written byte by byte: each entry with the size it declares to
// unpack to (the real one when negative), its method (0 stored, 8 deflated) and its bytes as
// they are stored.
struct Zip64Entry {
    QByteArray name;
    quint16 method;
    // Written to the archive as it stands: writeZip64 compresses nothing, so an entry with method
    // 8 has to bring a finished deflate stream.
    QByteArray stored;
    qint64 declared;
};

void writeZip64(const QString& path, const QList<Zip64Entry>& entries) {
    QByteArray out;
    // Appends the low bytes of v to out, lowest first. It holds out by reference, so whatever out
    // contains at the moment of the call is what grows; the swaps below depend on that.
    const auto le = [&out](quint64 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.append(char(v >> (8 * k)));
    };
    QByteArray central;
    for (const Zip64Entry& e : entries) {
        // Taken before the header is appended, so it is the position where the entry's own header
        // starts; the central record repeats it.
        const quint64 offset = quint64(out.size());
        const quint64 size = e.declared < 0 ? quint64(e.stored.size()) : quint64(e.declared);
        // For a deflated entry the checksum is given as 0, which is the CRC-32 of no bytes and so
        // fits a stream that unpacks to nothing.
        const quint32 crc = e.method == 0
                                ? quint32(crc32(0, reinterpret_cast<const Bytef*>(e.stored.constData()),
                                                uInt(e.stored.size())))
                                : 0;
        // Local header, its sizes in the zip64 extra field.
        le(0x04034b50, 4), le(45, 2), le(0, 2), le(e.method, 2), le(0, 2), le(0x21, 2), le(crc, 4);
        // All ones in the two 32-bit size fields send the reader to the zip64 extra field. Its
        // length of 20 is 2 bytes of id, 2 of length and two sizes of 8 bytes.
        le(0xffffffff, 4), le(0xffffffff, 4), le(quint64(e.name.size()), 2), le(20, 2);
        out += e.name;
        // The unpacked size comes before the stored one, and the 16 counts these two values
        // without the 4 bytes in front of them.
        le(1, 2), le(16, 2), le(size, 8), le(quint64(e.stored.size()), 8);
        out += e.stored;
        // Its record in the central list, the offset in the extra field as well.
        QByteArray record;
        // The lambda writes to out alone, so the archive so far is parked in record and an empty
        // out takes the central record. The second swap puts them back: out is the archive again
        // and record the new piece.
        std::swap(out, record);
        le(0x02014b50, 4), le(45 | 3 << 8, 2), le(45, 2), le(0, 2), le(e.method, 2), le(0, 2), le(0x21, 2);
        // The extra field is 28 bytes here, 4 in front and three values of 8, because the entry's
        // offset joins the two sizes.
        le(crc, 4), le(0xffffffff, 4), le(0xffffffff, 4), le(quint64(e.name.size()), 2), le(28, 2);
        // The Unix mode of a plain file sits in the upper 16 bits of the external attributes; the
        // 3 in the high byte of the version field above marks them as Unix ones.
        le(0, 2), le(0, 2), le(0, 2), le(quint64(0100644) << 16, 4), le(0xffffffff, 4);
        out += e.name;
        le(1, 2), le(24, 2), le(size, 8), le(quint64(e.stored.size()), 8), le(offset, 8);
        std::swap(out, record);
        central += record;
    }
    // Both positions are read off before the next piece is appended: centralAt goes into the zip64
    // end record, and endAt, where that record starts, into the locator behind it.
    const quint64 centralAt = quint64(out.size());
    out += central;
    const quint64 endAt = quint64(out.size());
    // The 44 is the length of what follows it in this record: two versions of 2 bytes, two disk
    // numbers of 4 and four values of 8, so 4 + 8 + 32.
    le(0x06064b50, 4), le(44, 8), le(45, 2), le(45, 2), le(0, 4), le(0, 4);
    le(quint64(entries.size()), 8), le(quint64(entries.size()), 8), le(quint64(central.size()), 8),
        le(centralAt, 8);
    le(0x07064b50, 4), le(0, 4), le(endAt, 8), le(1, 4);
    // The classic end record comes last, with all ones in its counts, size and offset, so that a
    // reader looks for the zip64 record instead.
    le(0x06054b50, 4), le(0, 2), le(0, 2), le(0xffff, 2), le(0xffff, 2), le(0xffffffff, 4), le(0xffffffff, 4);
    le(0, 2);
    writeFile(path, out);
}

// The names in an archive, in its order.
QStringList archiveNames(const QString& archive) {
    QStringList names;
    // zip_open gives null for a file it cannot open. The loop is then skipped and the list stays
    // empty, so a caller's comparison with the expected names fails.
    zip_t* zip = zip_open(QFile::encodeName(archive), ZIP_RDONLY, nullptr);
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    // zip_discard closes the archive without writing anything back to it.
    if (zip)
        zip_discard(zip);
    return names;
}

// Sets the working folder for its lifetime.
class WorkingFolder {
public:
    // The folder is saved before it is changed. It belongs to the whole process, so an object of
    // this class should live no longer than the call that needs a relative path.
    explicit WorkingFolder(const QString& path) : saved_(QDir::currentPath()) { QDir::setCurrent(path); }
    // Runs also when a failed QVERIFY returns early, so the tests that follow start in the folder
    // they expect.
    ~WorkingFolder() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

// A sound register with the one row h1, as bytes to put into an archive. Tests call it more than
// once and compare sizes, for example for plan.unpackedBytes, so two calls have to give files of
// the same length.
QByteArray databaseBytes() {
    TempDatabase db;
    db.createTable();
    db.insertRow({"h1", "title"});
    return readAll(db.path());
}
} // namespace

// The class keeps no data of its own: the tests that touch the disk make their own temporary
// folders, so one test or one data row can run alone. The full-disk tests need this, as they pass
// the names of the current function and row to a child process. A slot ending in _data supplies
// the rows for the slot of the same name without that ending.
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
    void sizesThatCannotBeTrueAreRefused_data();
    void sizesThatCannotBeTrueAreRefused();
    void unusableDatabaseIsNotRestored_data();
    void unusableDatabaseIsNotRestored();
    void fullDiskLeavesNoArchive_data();
    void fullDiskLeavesNoArchive();
    void backupOntoAFullDisk_data();
    void backupOntoAFullDisk();
    void restoreOntoAFullDisk_data();
    void restoreOntoAFullDisk();
    void restoreOntoAReadOnlyDisk();
    void backupNamesDoNotDependOnHowTheFileWasOpened_data();
    void backupNamesDoNotDependOnHowTheFileWasOpened();
    void linksInTheImageFolderAreNotFollowed();
    void backupRefusesNamesWithControlCharacters();
    void backupOfAReadOnlyRegisterWithAnUnfinishedWrite_data();
    void backupOfAReadOnlyRegisterWithAnUnfinishedWrite();
    void deletedPicturesOnlyWhenAsked_data();
    void deletedPicturesOnlyWhenAsked();
    void leftoversOfAnInterruptedBackupAreRemoved();
    void cancelLeavesNoArchive();
    void refusesAnArchiveInsideTheImageFolder();
};

void TestRegisterBackup::proposesTheArchiveName() {
    // The date is written as yyyyMMdd with leading zeros, so 7 March becomes 0307. Of the file's
    // name just the last suffix goes: my.shop.gvb keeps my.shop.
    QCOMPARE(RegisterBackup::proposedArchivePath("/data/2015.gvb", QDate(2026, 3, 7)),
             QStringLiteral("/data/2015_20260307.zip"));
    QCOMPARE(RegisterBackup::proposedArchivePath("/data/my.shop.gvb", QDate(2026, 12, 20)),
             QStringLiteral("/data/my.shop_20261220.zip"));
}

void TestRegisterBackup::backupAndRestoreGiveTheSameRegister() {
    // The image folder stands beside the database and has its name without the suffix, so the
    // pictures of 2015.gvb go to the folder 2015.
    TempDatabase db(QStringLiteral("2015.gvb"));
    db.createTable();
    db.insertSyntheticRows(300);
    db.insertRow({"img1", "写真つき", "s", "", "", "", "", "", "",          "",          "",
                  "",     "",         "",  "", "", "", "", "", "item1.jpg", "写真 2.jpg"});
    addImages(db.folder() + "/2015");
    // A folder with no files in it can reach the archive only as an entry of its own.
    QVERIFY(QDir().mkpath(db.folder() + "/2015/empty"));

    const QString archive = db.folder() + "/backup.zip";
    TestWorkerContext ctx;
    const WorkResult made = RegisterBackup::write(db.path(), archive, &ctx);
    QVERIFY2(made.isDone(), qPrintable(made.message));
    // This check comes first because last() below needs a list that is not empty. The reports
    // count in thousandths, must not go backwards and have to end at 1000.
    QVERIFY(!ctx.reports.isEmpty());
    QVERIFY(std::is_sorted(ctx.reports.begin(), ctx.reports.end()));
    QCOMPARE(ctx.reports.last(), 1000);
    // Only the archive is new beside the register.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), (QStringList{"2015.gvb", "backup.zip"}));

    QTemporaryDir target;
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, target.path(), plan).isDone());
    QCOMPARE(plan.databaseName, QStringLiteral("2015.gvb"));
    // The target is a new folder, so nothing in it can collide, and the extract below succeeds
    // without leave to replace.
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
    // Counts the transactions that were committed. The writer adds to it while the test's thread
    // polls it, hence the atomic.
    std::atomic<int> saves{0};
    std::thread writer([&] {
        sqlite3* c = nullptr;
        // The writer has a connection of its own, as a second program would. The timeout lets it
        // wait up to 5 seconds for a lock held by the backup instead of failing at once.
        sqlite3_open(db.path().toUtf8().constData(), &c);
        sqlite3_busy_timeout(c, 5000);
        for (int n = 0; !stop; ++n) {
            // Save n takes the keys from n * 50 to n * 50 + 49, so n = 2 writes w100 to w149. n
            // also moves on after a failed save, so its keys are not tried again.
            QByteArray sql = "BEGIN;";
            for (int k = 0; k < 50; ++k)
                sql += "insert into GAVELO(AUCTIONID,TITLE) values('w" + QByteArray::number(n * 50 + k) +
                       "','" + QByteArray(200, 'w') + "');";
            sql += "COMMIT;";
            // After a failure the transaction may still be open, and the next BEGIN would fail
            // inside it, so it is rolled back first.
            if (sqlite3_exec(c, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++saves;
            else
                sqlite3_exec(c, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(c);
    });
    // The backup starts after at least three saves, which gives the 150 rows that the final check
    // adds to the first 30000.
    QVERIFY(QTest::qWaitFor([&] { return saves > 2; }, 10000));
    const QString archive = db.folder() + "/busy.zip";
    const WorkResult made = RegisterBackup::write(db.path(), archive, nullptr);
    // The writer is stopped and joined before the result is checked: QVERIFY2 returns on failure,
    // and destroying a thread that has not been joined ends the whole process.
    stop = true;
    writer.join();
    QVERIFY2(made.isDone(), qPrintable(made.message));

    QTemporaryDir target;
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, target.path(), plan).isDone());
    QVERIFY(RegisterRestore::extract(plan, false, nullptr).isDone()); // integrity checked there
    const int rows = int(storedRows(RegisterRestore::restoredDatabasePath(plan)).size());
    // 30150 and 30200 rows pass; 30175 would mean that the copy caught a save halfway.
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
    // The mode's type bits 0120000 make this entry a symbolic link; the other rows use 0100644, a
    // plain file.
    QTest::newRow("symbolic link") << QByteArray("reg/link") << 0120777u
                                   << QStringLiteral("ファイルでもフォルダーでもありません（リンクなど）");
    // A journal placed beside the new database would be played into it on the first open.
    const QString journal = QStringLiteral("DBファイルの作業ファイル（-journal, -wal, -shm）です。"
                                           "新しいDBファイルに古い変更が書き戻されるため復元しません");
    QTest::newRow("rollback journal") << QByteArray("reg.gvb-journal") << 0100644u << journal;
    // Written in capitals, so that the work files are recognised whatever the case of their names.
    QTest::newRow("write-ahead log") << QByteArray("REG.GVB-WAL") << 0100644u << journal;
    QTest::newRow("shared memory file") << QByteArray("reg.gvb-shm") << 0100644u << journal;
    QTest::newRow("staging folder's name") << QByteArray(".gavelo-restore-abc123/intent") << 0100644u
                                           << QStringLiteral("復元の作業用フォルダーの名前です");
    // Names that a list of moves or a message could not hold as they are.
    const QString control = QStringLiteral("名前に制御文字（タブ、改行など）があります");
    QTest::newRow("tab") << QByteArray("reg/scan\t2024.jpg") << 0100644u << control;
    QTest::newRow("line feed") << QByteArray("reg/scan\n2024.jpg") << 0100644u << control;
    QTest::newRow("carriage return") << QByteArray("reg/scan\r2024.jpg") << 0100644u << control;
    QTest::newRow("line feed in a folder") << QByteArray("reg/2019\n/a.jpg") << 0100644u << control;
}

void TestRegisterBackup::hostileArchivesWriteNothing() {
    QFETCH(QByteArray, name);
    QFETCH(quint32, mode);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString archive = root.filePath("hostile.zip");
    {
        // The sound database comes first, so that the second entry alone can be the reason for the
        // refusal. For the link the content is the path it leads to, which is how a zip stores
        // links.
        ArchiveBuilder b(archive);
        b.add("reg.gvb", databaseBytes());
        b.add(name, mode == 0120777u ? QByteArray("/etc/passwd") : QByteArray("payload"), mode);
        b.close();
    }
    QVERIFY(QDir(root.path()).mkdir("target"));
    const QString target = root.filePath("target");
    // The snapshot covers root and not just target, because target/../x and target/reg/../../x
    // both come out as root/x.
    const QMap<QString, QByteArray> before = tree(root.path());

    RestorePlan plan;
    const WorkResult r = RegisterRestore::inspect(archive, target, plan);
    QVERIFY(r.isError());
    // The message shows a control character as a backslash and a letter: the tab in scan, tab,
    // 2024.jpg appears as \t. Otherwise a line feed in a name would break the message's own lines.
    QCOMPARE(r.message, QStringLiteral("このバックアップファイルは復元できません。別のバックアップファイルを"
                                       "選んでください。\n項目「%1」: %2")
                            .arg(QString::fromUtf8(name)
                                     .replace('\t', QStringLiteral("\\t"))
                                     .replace('\n', QStringLiteral("\\n"))
                                     .replace('\r', QStringLiteral("\\r")),
                                 reason));
    // Unpacking it anyway, as a plan made for another archive would, is refused the same way.
    plan.archivePath = archive;
    plan.targetFolder = target;
    plan.databaseName = "reg.gvb";
    // extract has to check the names itself and not rely on an earlier inspect. Replacing is
    // allowed here, so files that exist already cannot be the reason for the error.
    QVERIFY(RegisterRestore::extract(plan, true, nullptr).isError());
    QCOMPARE(tree(root.path()), before);
    // An absolute path would land outside root, where the comparison of the tree cannot see it.
    QVERIFY(!QFileInfo::exists("/tmp/x"));
}

void TestRegisterBackup::linkedFolderInTheTargetIsRefused() {
#ifndef Q_OS_UNIX
    QSKIP("needs a symbolic link to a folder");
#endif
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    writeSmallBackup(archive, databaseBytes());
    QVERIFY(QDir(root.path()).mkpath("target"));
    QVERIFY(QDir(root.path()).mkpath("elsewhere"));
    // The link stands where the register's image folder would go. Files unpacked through it would
    // end up in elsewhere, which is why that folder is checked for being empty.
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
    // existing names what the archive would overwrite: b.jpg is new in the target and keep.jpg is
    // not in the archive, so neither is listed.
    QCOMPARE(plan.existing, (QStringList{"reg.gvb", "reg/a.jpg"}));

    const QMap<QString, QByteArray> before = tree(root.filePath("t"));
    QVERIFY(RegisterRestore::extract(plan, false, nullptr).isError());
    QCOMPARE(tree(root.filePath("t")), before);

    // The plan is still good after the refusal above. The restore merges into the folder: a.jpg is
    // replaced, b.jpg added, and keep.jpg, unknown to the archive, stays.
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
        // 4 MiB of one letter pack into a small entry, which makes the difference from the 10
        // bytes declared below as large as possible at little cost.
        b.add("reg/big.jpg", QByteArray(4 << 20, 'z'));
        b.close();
    }
    declareSize(archive, "reg/big.jpg", 10);
    QVERIFY(QDir(root.path()).mkdir("t"));
    RestorePlan plan;
    // inspect passes, since it goes by the archive's list and 10 bytes for this entry are not
    // impossible. The excess shows up only while extract unpacks.
    QVERIFY(RegisterRestore::inspect(archive, root.filePath("t"), plan).isDone());
    QCOMPARE(plan.unpackedBytes, quint64(databaseBytes().size() + 10));
    TestWorkerContext ctx;
    const WorkResult r = RegisterRestore::extract(plan, false, &ctx);
    QCOMPARE(r.message, QStringLiteral("このバックアップファイルは復元できません。別のバックアップファイルを"
                                       "選んでください。\n項目「reg/big.jpg」: "
                                       "一覧にある大きさ（10 バイト）を超えて展開されます。"
                                       "壊れているか、作り替えられたファイルです"));
    // The total is reckoned from the declared sizes, so unpacking more than that must not push a
    // report past 1000.
    QVERIFY(std::all_of(ctx.reports.begin(), ctx.reports.end(), [](int v) { return v >= 0 && v <= 1000; }));
    // Hidden entries are looked for too, because the restore's working folder has a name that
    // starts with a dot.
    QVERIFY(QDir(root.filePath("t")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestRegisterBackup::sizesThatCannotBeTrueAreRefused_data() {
    QTest::addColumn<QList<Zip64Entry>>("pictures");
    QTest::addColumn<QString>("refused"); // the entry named; empty: the list is honest
    const QByteArray emptyDeflate("\x03\x00", 2);
    // Two of these add up to 2^64 - 2, which read as a signed 64-bit number is -2, so a plain sum
    // looks like a tiny archive.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Added without a bound, twice 2^63 - 1 came to less than the disk's room.
    QTest::newRow("2^63 - 1 twice") << QList<Zip64Entry>{{"reg/a.jpg", 8, emptyDeflate, most},
                                                         {"reg/b.jpg", 8, emptyDeflate, most}}
                                    << "reg/a.jpg";
    // A stored entry unpacks to exactly the bytes it holds, so 7 bytes cannot be 1048576.
    QTest::newRow("stored, said to be larger")
        << QList<Zip64Entry>{{"reg/a.jpg", 0, "picture", 1 << 20}} << "reg/a.jpg";
    // Deflate gives roughly a thousand bytes for one at best, so a stream of 2 bytes cannot reach
    // 1 MiB.
    QTest::newRow("deflated, past what deflate makes")
        << QList<Zip64Entry>{{"reg/a.jpg", 8, emptyDeflate, 1 << 20}} << "reg/a.jpg";
    // The zip64 form itself is fine.
    QTest::newRow("honest") << QList<Zip64Entry>{{"reg/a.jpg", 0, "picture", -1}} << QString();
}

// A list whose sizes cannot be true is refused before anything is written, naming the entry:
// the room check would pass it, and the unpacking fill the disk.
void TestRegisterBackup::sizesThatCannotBeTrueAreRefused() {
    QFETCH(QList<Zip64Entry>, pictures);
    QFETCH(QString, refused);
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    // The database entry declares its real size, so the pictures are the only possible reason for
    // a refusal.
    writeZip64(archive, QList<Zip64Entry>{{"reg.gvb", 0, databaseBytes(), -1}} + pictures);
    QVERIFY(QDir(root.path()).mkdir("t"));
    RestorePlan plan;
    const WorkResult r = RegisterRestore::inspect(archive, root.filePath("t"), plan);
    // The honest row proves that archives from writeZip64 can be read and unpacked. Without it the
    // other rows could pass merely because the format was wrong.
    if (refused.isEmpty()) {
        QVERIFY2(r.isDone(), qPrintable(r.message));
        QVERIFY2(RegisterRestore::extract(plan, false, nullptr).isDone(), qPrintable(r.message));
        QCOMPARE(readAll(root.filePath("t/reg/a.jpg")), QByteArray("picture"));
        return;
    }
    QVERIFY(r.isError());
    QVERIFY2(r.message.contains(QStringLiteral("項目「%1」: 一覧にある展開後の大きさ").arg(refused)),
             qPrintable(r.message));
    QCOMPARE(tree(root.filePath("t")), (QMap<QString, QByteArray>{}));
}

void TestRegisterBackup::unusableDatabaseIsNotRestored_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("reason");
    QByteArray damaged = databaseBytes();
    // The header of the table's page overwritten: still a database file, no longer a sound one.
    damaged.replace(4096, 12, QByteArray(12, '\xA5'));
    QTest::newRow("damaged page") << damaged << QStringLiteral("壊れています");
    // SQLite opens a file of no bytes as a database without tables, so the reason is the missing
    // table and not a broken file.
    QTest::newRow("empty file") << QByteArray()
                                << QStringLiteral("Gaveloのデータ（GAVELO 表）がありません。");
    TempDatabase other;
    other.exec("create table NOTES(x text)");
    other.exec("insert into NOTES values('a')");
    QTest::newRow("without the record table")
        << readAll(other.path()) << QStringLiteral("Gaveloのデータ（GAVELO 表）がありません。");
    // A table of the name that the program could not search: the register would not open.
    TempDatabase foreign;
    foreign.exec("create table GAVELO(ITEM text, TITLE text)");
    QTest::newRow("a record table without the auction ID")
        << readAll(foreign.path()) << QStringLiteral("Gaveloのデータ（GAVELO 表）がありません。");
    // Objects the program never makes: rows changed behind its statements, endless rows.
    const QString notOurs =
        QStringLiteral("DBファイルにGaveloが作らないもの（トリガー、ビューなど）があります。");
    TempDatabase trigger;
    trigger.createTable();
    trigger.exec("create trigger eat after insert on GAVELO begin delete from GAVELO; end");
    // The message gives the kind and the name of the object on a line of its own, which the
    // expected text includes.
    QTest::newRow("trigger") << readAll(trigger.path()) << notOurs + "\ntrigger eat";
    TempDatabase view;
    // The recursion has no limit, so a query that counted or read these rows would not come to an
    // end. The view has the table's name and both columns, so its kind has to give it away.
    view.exec("create view GAVELO as with recursive k(i) as (select 1 union all select i+1 from k) "
              "select i as AUCTIONID, i as TITLE from k");
    QTest::newRow("record table as an endless view") << readAll(view.path()) << notOurs + "\nview GAVELO";
    TempDatabase insteadOf;
    insteadOf.createTable();
    insteadOf.exec("create view V as select * from GAVELO");
    insteadOf.exec("create trigger redirect instead of delete on V begin delete from GAVELO; end");
    // The file holds a view and a trigger on it; the expected text has the view directly after the
    // heading, so the view must be listed first.
    QTest::newRow("instead-of trigger") << readAll(insteadOf.path()) << notOurs + "\nview V";
    // 26 bytes repeated 300 times make 7800, so the file is refused for its content and not for
    // being too short.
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
    writeSmallBackup(archive, database);
    writeFile(root.filePath("t/reg.gvb"), databaseBytes());
    writeFile(root.filePath("t/reg/a.jpg"), "earlier picture");
    const QMap<QString, QByteArray> before = tree(root.filePath("t"));
    RestorePlan plan;
    // inspect accepts even a broken database, because it looks at the archive's list and not into
    // the file. The check belongs to extract, which is allowed to replace here, so the register
    // already there does not cause the error.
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
    QTest::addColumn<QString>("reason");
    // Room measured from the size of the database file (each file of the process may grow to
    // that size and no further); the pictures make the archive larger than the database. The
    // reason is the library's, on the message's last line.
    QTest::newRow("during the copy") << qint64(-20000) << QStringLiteral("disk I/O error");
    // With 8 KiB above the database's size the copy fits, but the archive, which holds some 400000
    // bytes of noise, does not.
    QTest::newRow("during the archive") << qint64(8192) << QStringLiteral("File too large");
}

void TestRegisterBackup::fullDiskLeavesNoArchive() {
#ifdef Q_OS_UNIX
    QFETCH(qint64, room);
    QFETCH(QString, reason);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(2000);
    addImages(db.folder() + "/register", 400000);
    const QString archive = db.folder() + "/backup.zip";
    // An earlier archive of the same name is part of the snapshot, so a failed backup must neither
    // damage nor remove it.
    writeFile(archive, "an earlier backup");
    const QMap<QString, QByteArray> before = tree(db.folder());

    WorkResult r;
    {
        // The limit applies to the whole process, so the inner block confines it to the backup; r
        // is declared outside to outlive the block.
        FileSizeLimit full(rlim_t(QFileInfo(db.path()).size() + room));
        r = RegisterBackup::write(db.path(), archive, nullptr);
    }
    QVERIFY(r.isError());
    QVERIFY2(r.message.startsWith(QDir::toNativeSeparators(archive) + QStringLiteral(" を書き込めません。")),
             qPrintable(r.message));
    // section with index -1 takes the last line, where the library's own reason stands below the
    // program's text.
    QVERIFY2(r.message.section(QLatin1Char('\n'), -1).contains(reason), qPrintable(r.message));
    QCOMPARE(tree(db.folder()), before);
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void TestRegisterBackup::backupOntoAFullDisk_data() {
    QTest::addColumn<qint64>("diskSize");
    // The database's copy is made beside the archive; the pictures make the archive larger.
    QTest::newRow("during the copy") << qint64(64 * 1024);
    QTest::newRow("during the archive") << qint64(1024 * 1024);
}

// On a disk that really fills up the message says so, names the archive and what to do; the
// earlier backup of that name and the disk are as they were.
void TestRegisterBackup::backupOntoAFullDisk() {
    QFETCH(qint64, diskSize);
    // In the test's own process inChild() is false, and the function hands over to a child, given
    // this function's name and data row, and returns. Everything below that runs in the child.
    const SmallDisk disk(diskSize);
    if (!disk.inChild())
        return disk.runInChild(QTest::currentTestFunction(), QTest::currentDataTag());
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(1500);
    // Keeps the two data rows true: the copy must be larger than the 64 KiB disk and fit on the
    // one of 1 MiB. If the synthetic rows ever change in size, this fails before the wrong stage
    // is tested.
    QVERIFY(QFileInfo(db.path()).size() > 64 * 1024 && QFileInfo(db.path()).size() < 900 * 1024);
    // 2 MiB of noise cannot fit on the larger disk of 1 MiB either, so there the writing of the
    // archive runs out of room.
    addImages(db.folder() + "/register", 2 << 20);
    const QString archive = disk.folder() + "/backup.zip";
    writeFile(archive, "an earlier backup");
    const QMap<QString, QByteArray> before = tree(disk.folder());
    const WorkResult r = RegisterBackup::write(db.path(), archive, nullptr);
    QVERIFY(r.isError());
    QVERIFY2(r.message.startsWith(QDir::toNativeSeparators(archive) +
                                  QStringLiteral(" を書き込めません。ディスクの空きが足りません（空き ")),
             qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("不要なファイルを削除して空きを作るか、別のドライブを選んで")),
             qPrintable(r.message));
    // This is SQLite's text for the result code of success. It would show up if the message were
    // built from a code that carries no error.
    QVERIFY2(!r.message.contains(QStringLiteral("not an error")), qPrintable(r.message));
    QCOMPARE(tree(disk.folder()), before);
}

void TestRegisterBackup::restoreOntoAFullDisk_data() {
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("message");
    // One picture larger than the whole disk: refused from the archive's list.
    QTest::newRow("larger than the disk") << 1 << QStringLiteral("ディスクの空きが足りません。");
    // Many small ones: the list's sizes fit, the disk's blocks do not.
    QTest::newRow("full while unpacking")
        << 200 << QStringLiteral(" を書き込めません。ディスクの空きが足りません");
}

void TestRegisterBackup::restoreOntoAFullDisk() {
    QFETCH(int, pictures);
    QFETCH(QString, message);
    const SmallDisk disk(256 * 1024);
    if (!disk.inChild())
        return disk.runInChild(QTest::currentTestFunction(), QTest::currentDataTag());
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    {
        ArchiveBuilder b(archive);
        b.add("reg.gvb", databaseBytes());
        // The single picture unpacks to 300 KiB on a disk of 256 KiB, though it takes little room
        // in the archive. The 200 small ones come to 2600 bytes by the list, but with blocks of 4
        // KiB they would take up 800 KiB.
        for (int i = 0; i < pictures; ++i)
            b.add(QByteArray("reg/p") + QByteArray::number(i) + ".jpg",
                  pictures == 1 ? QByteArray(300 * 1024, 'p') : QByteArray("small picture"));
        b.close();
    }
    writeFile(disk.folder() + "/reg.gvb", databaseBytes());
    // p0.jpg is in the archive as well, so the snapshot shows whether an existing picture survives
    // a restore that breaks off.
    writeFile(disk.folder() + "/reg/p0.jpg", "earlier picture");
    const QMap<QString, QByteArray> before = tree(disk.folder());
    RestorePlan plan;
    const WorkResult r = restoreReplacing(archive, disk.folder(), plan);
    QVERIFY(r.isError());
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    QCOMPARE(tree(disk.folder()), before);
}

// A read-only drive: the message says so, and nothing changes.
void TestRegisterBackup::restoreOntoAReadOnlyDisk() {
    const SmallDisk disk(256 * 1024);
    if (!disk.inChild())
        return disk.runInChild(QTest::currentTestFunction(), QTest::currentDataTag());
    QTemporaryDir root;
    const QString archive = root.filePath("b.zip");
    writeSmallBackup(archive, databaseBytes());
    writeFile(disk.folder() + "/reg.gvb", "earlier register");
    disk.makeReadOnly();
    RestorePlan plan;
    // Inspecting reads the archive and looks at the target without writing, so a read-only drive
    // comes to light only in extract.
    QVERIFY(RegisterRestore::inspect(archive, disk.folder(), plan).isDone());
    const WorkResult r = RegisterRestore::extract(plan, true, nullptr);
    QVERIFY(r.isError());
    QVERIFY2(r.message.contains(
                 QStringLiteral("を書き込めません。このドライブは読み取り専用です。\n"
                                "書き込めるドライブのフォルダーを選んでもう一度実行してください。")),
             qPrintable(r.message));
    QCOMPARE(tree(disk.folder()), (QMap<QString, QByteArray>{{"reg.gvb", "earlier register"}}));
}

void TestRegisterBackup::backupNamesDoNotDependOnHowTheFileWasOpened_data() {
    QTest::addColumn<QString>("workingFolder"); // relative to the temporary root
    QTest::addColumn<QString>("dbPath");        // as typed there
    QTest::newRow("relative") << "t1"
                              << "reg.gvb";
    QTest::newRow("through the parent") << "t2"
                                        << "../t1/reg.gvb";
    QTest::newRow("with dot steps") << "."
                                    << "./t1/../t1/reg.gvb";
#ifdef Q_OS_UNIX
    QTest::newRow("through a linked folder") << "."
                                             << "linked/reg.gvb";
#endif
}

// However the register's path was typed, the archive holds "reg.gvb" and "reg/…", and restores
// as such.
void TestRegisterBackup::backupNamesDoNotDependOnHowTheFileWasOpened() {
    QFETCH(QString, workingFolder);
    QFETCH(QString, dbPath);
    QTemporaryDir root;
    writeFile(root.filePath("t1/reg.gvb"), databaseBytes());
    writeFile(root.filePath("t1/reg/a.jpg"), "picture");
    QVERIFY(QDir(root.path()).mkdir("t2"));
#ifdef Q_OS_UNIX
    // The link makes the same folder reachable under a second name. The archive must still use the
    // register's own names and hold nothing of linked.
    QVERIFY(QFile::link(root.filePath("t1"), root.filePath("linked")));
#endif
    const QString archive = root.filePath("b.zip");
    {
        // Only the database's path is relative; the archive's is absolute, so it means the same
        // file inside and outside this block.
        const WorkingFolder here(root.filePath(workingFolder));
        const WorkResult r = RegisterBackup::write(dbPath, archive, nullptr);
        QVERIFY2(r.isDone(), qPrintable(r.message));
    }
    // The order is part of the check: the database first, then the image folder's own entry, then
    // its files.
    QCOMPARE(archiveNames(archive), (QStringList{"reg.gvb", "reg/", "reg/a.jpg"}));
    QVERIFY(QDir(root.path()).mkdir("target"));
    RestorePlan plan;
    QVERIFY(RegisterRestore::inspect(archive, root.filePath("target"), plan).isDone());
    QVERIFY(RegisterRestore::extract(plan, false, nullptr).isDone());
    QCOMPARE(readAll(root.filePath("target/reg/a.jpg")), QByteArray("picture"));
}

// A link in the image folder may lead anywhere: it is stored as nothing and named in the
// report, and what it leads to stays out of the archive.
void TestRegisterBackup::linksInTheImageFolderAreNotFollowed() {
#ifndef Q_OS_UNIX
    QSKIP("needs symbolic links");
#endif
    TempDatabase db(QStringLiteral("reg.gvb"));
    db.createTable();
    writeFile(db.folder() + "/reg/a.jpg", "picture");
    writeFile(db.folder() + "/outside/secret.txt", "not the register's");
    // Three kinds of link are tried: to a file, to a folder and to nothing. The last one would
    // fail to open if it were followed.
    QVERIFY(QFile::link(db.folder() + "/outside/secret.txt", db.folder() + "/reg/b.jpg"));
    QVERIFY(QFile::link(db.folder() + "/outside", db.folder() + "/reg/more"));
    QVERIFY(QFile::link(db.folder() + "/nowhere", db.folder() + "/reg/dangling.jpg"));
    const QString archive = db.folder() + "/b.zip";
    RegisterBackup::Report report;
    const WorkResult r = RegisterBackup::write(db.path(), archive, nullptr, &report);
    // Skipped links do not make the backup fail; the caller learns of them through the report
    // alone.
    QVERIFY2(r.isDone(), qPrintable(r.message));
    QCOMPARE(archiveNames(archive), (QStringList{"reg.gvb", "reg/", "reg/a.jpg"}));
    QCOMPARE(report.skipped, (QStringList{"reg/b.jpg", "reg/dangling.jpg", "reg/more"}));
}

// A picture whose name holds a tab or a line break could not be restored: the backup says
// which file to rename, and leaves no archive.
void TestRegisterBackup::backupRefusesNamesWithControlCharacters() {
#ifndef Q_OS_UNIX
    QSKIP("such names need a POSIX file system");
#endif
    TempDatabase db(QStringLiteral("reg.gvb"));
    db.createTable();
    writeFile(db.folder() + "/reg/a.jpg", "picture");
    writeFile(db.folder() + "/reg/scan\t2024.jpg", "picture");
    // Here the folder has the line feed and the file in it an ordinary name, so the message is to
    // name the folder reg/2019\n and not b.jpg.
    writeFile(db.folder() + "/reg/2019\n/b.jpg", "picture");
    const QString archive = db.folder() + "/b.zip";
    const WorkResult r = RegisterBackup::write(db.path(), archive, nullptr);
    QVERIFY(r.isError());
    QCOMPARE(
        r.message,
        QStringLiteral("次のファイルの名前に制御文字（タブ、改行など）があるため、バックアップできません。"
                       "名前を変えてからもう一度実行してください。\n"
                       "reg/2019\\n\nreg/scan\\t2024.jpg"));
    QVERIFY(!QFileInfo::exists(archive));
    // The refusal must not leave work files of the backup behind either.
    QVERIFY(RegisterBackup::leftoversOf(archive).isEmpty());
}

void TestRegisterBackup::deletedPicturesOnlyWhenAsked_data() {
    QTest::addColumn<bool>("withDeleted");
    QTest::addColumn<QStringList>("names");
    // The second folder's name merely begins with 削除済み, so it belongs in both lists: the folder to
    // leave out is matched by its whole name.
    QTest::newRow("left out") << false
                              << QStringList{"reg.gvb", "reg/", "reg/a.jpg", "reg/削除済みではない/",
                                             "reg/削除済みではない/c.jpg"};
    QTest::newRow("asked for") << true
                               << QStringList{"reg.gvb",
                                              "reg/",
                                              "reg/a.jpg",
                                              "reg/削除済み/",
                                              "reg/削除済み/b.jpg",
                                              "reg/削除済みではない/",
                                              "reg/削除済みではない/c.jpg"};
}

// The pictures of deleted rows wait in 削除済み; a backup takes them only when asked to.
void TestRegisterBackup::deletedPicturesOnlyWhenAsked() {
    QFETCH(bool, withDeleted);
    QFETCH(QStringList, names);
    TempDatabase db(QStringLiteral("reg.gvb"));
    db.createTable();
    writeFile(db.folder() + "/reg/a.jpg", "picture");
    writeFile(db.folder() + "/reg/削除済み/b.jpg", "a deleted row's picture");
    writeFile(db.folder() + "/reg/削除済みではない/c.jpg", "a folder of the user's");
    const QString archive = db.folder() + "/b.zip";
    // The fourth argument is the optional report, not wanted here; the fifth asks for the deleted
    // pictures.
    const WorkResult r = RegisterBackup::write(db.path(), archive, nullptr, nullptr, withDeleted);
    QVERIFY2(r.isDone(), qPrintable(r.message));
    QCOMPARE(archiveNames(archive), names);
}

// What a killed backup to a name left there goes with the next backup to that name; files of
// other names stay.
void TestRegisterBackup::leftoversOfAnInterruptedBackupAreRemoved() {
    TempDatabase db;
    db.createTable();
    const QString archive = db.folder() + "/backup.zip";
    // The work files of one archive name: the new archive, the database's copy with its journal,
    // and two names with a random-looking ending of 6 or 8 characters. An ending such as notes.txt
    // must not count as one of these.
    const QStringList leftovers{archive + ".part", archive + ".db.part", archive + ".db.part-journal",
                                archive + ".part.Ab3dE9", archive + ".part.0badf00d"};
    for (const QString& path : leftovers)
        writeFile(path, "left by a killed backup");
    writeFile(archive + ".part.notes.txt", "the user's");
    writeFile(db.folder() + "/other.zip.part", "another backup's");
    // Found before the backup runs, so that it is leftoversOf which recognises them; the listing
    // below then shows that write removed them.
    QCOMPARE(RegisterBackup::leftoversOf(archive).size(), leftovers.size());
    QVERIFY(RegisterBackup::write(db.path(), archive, nullptr).isDone());
    // entryList sorts by name. register.gvb is the name TempDatabase gives when none is passed, so
    // its image folder is called register in these tests.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files),
             (QStringList{"backup.zip", "backup.zip.part.notes.txt", "other.zip.part", "register.gvb"}));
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
        // The cancel comes with the first report that reaches the value: 0 means the very first
        // one, 900 one near the end of the 1000.
        ctx.cancelWhen = [at](int value) { return value >= at; };
        QVERIFY2(RegisterBackup::write(db.path(), archive, &ctx).isCancelled(),
                 qPrintable(QString::number(at)));
        // Compared after each round, so the earlier backup has to survive all three and the next
        // round starts from the same folder.
        QCOMPARE(tree(db.folder()), before);
    }
}

void TestRegisterBackup::refusesAnArchiveInsideTheImageFolder() {
    TempDatabase db;
    db.createTable();
    addImages(db.folder() + "/register");
    const QMap<QString, QByteArray> before = tree(db.folder());
    // The folder old exists already, so the refusal cannot come from a missing folder.
    const WorkResult r = RegisterBackup::write(db.path(), db.folder() + "/register/old/backup.zip", nullptr);
    QVERIFY(r.isError());
    QCOMPARE(r.message, QStringLiteral("バックアップファイルは画像フォルダーの外に保存してください。"));
    QCOMPARE(tree(db.folder()), before);
    // A folder that merely begins with the same name is another folder.
    QVERIFY(RegisterBackup::write(db.path(), db.folder() + "/register2.zip", nullptr).isDone());
}

void TestRegisterBackup::backupOfAReadOnlyRegisterWithAnUnfinishedWrite_data() {
    QTest::addColumn<QString>("readOnly");
    // SQLite has to play an unfinished journal back into the database before it can read it.
    // Either row prevents that: the file cannot be written, or the folder does not let the journal
    // be removed.
    QTest::newRow("file") << "file";
    QTest::newRow("folder") << "folder";
}

// The copy would hold the torn pages or fail: the backup is refused, and the message names the
// register, which is what the user has to deal with, not the archive.
void TestRegisterBackup::backupOfAReadOnlyRegisterWithAnUnfinishedWrite() {
    QFETCH(QString, readOnly);
    TempDatabase db(QStringLiteral("hot.gvb"));
    db.createTable();
    db.insertSyntheticRows(1000);
    leaveHotJournal(db.path());
    // The archive goes to another folder, because the register's own may be made read-only;
    // otherwise the error could be about writing the archive.
    QTemporaryDir elsewhere;
    const QString archive = elsewhere.filePath("hot.zip");
    ReadOnlyPath guard(readOnly == "file" ? db.path() : db.folder());
    if (!guard.made())
        QSKIP("this system gives no way to make it read-only");
    const WorkResult r = RegisterBackup::write(db.path(), archive, nullptr);
    QVERIFY(r.isError());
    QVERIFY2(r.message.startsWith(QStringLiteral("「%1」への前回の書き込みが途中で終わっているため")
                                      .arg(QDir::toNativeSeparators(db.path()))),
             qPrintable(r.message));
    QVERIFY2(!r.message.contains("hot.zip"), qPrintable(r.message));
    // Hidden files are included, so no half-made archive or copy of the database can go unseen.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

int main(int argc, char** argv) {
    // Comes before the application object and the tests: a process started as the hot journal's
    // child does just that work and returns, and does not run the test program a second time.
    if (isHotJournalChild())
        return runHotJournalChild();
    QCoreApplication app(argc, argv);
    TestRegisterBackup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registerbackup.moc"
