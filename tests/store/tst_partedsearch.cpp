#include "store/DbMNG.h"
#include "store/PartedSearch.h"
#include "store/SearchQuery.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

// The library's default file layer with one addition: once the register's own file has been
// read a set number of times (by any connection), the file is cut short, as when another
// program shrinks it or the drive it lies on goes away in the middle of a search. Every call
// goes on to the real layer, so the reads that follow meet the real shorter file.
namespace ShrinkingFile {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
std::atomic<int> g_readsLeft{-1}; // -1: never cut
QString g_path;
qint64 g_keptBytes = 0;
std::atomic<bool> g_tried{false};
std::atomic<bool> g_cut{false};

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

void countRead(sqlite3_file* f) {
    if (!reinterpret_cast<File*>(f)->mainDb || g_readsLeft.load() < 0)
        return;
    if (g_readsLeft.fetch_sub(1) == 1 && !g_tried.exchange(true))
        g_cut = QFile::resize(g_path, g_keptBytes);
}

int xClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    sqlite3_free(real(f));
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    countRead(f);
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xLock(real(f), lock);
}
int xUnlock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
// A read through a memory map counts as a read too.
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    countRead(f);
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

const sqlite3_io_methods g_methods = {3,
                                      xClose,
                                      xRead,
                                      xWrite,
                                      xTruncate,
                                      xSync,
                                      xFileSize,
                                      xLock,
                                      xUnlock,
                                      xCheckReservedLock,
                                      xFileControl,
                                      xSectorSize,
                                      xDeviceCharacteristics,
                                      xShmMap,
                                      xShmLock,
                                      xShmBarrier,
                                      xShmUnmap,
                                      xFetch,
                                      xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
    if (!file->real)
        return SQLITE_NOMEM;
    std::memset(file->real, 0, size_t(g_real->szOsFile));
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->real);
        file->real = nullptr;
        return rc;
    }
    file->base.pMethods = &g_methods;
    return SQLITE_OK;
}

// Made the default layer for the whole test program, before any connection opens.
void install() {
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "shrinking";
    g_vfs.szOsFile = int(sizeof(File));
    g_vfs.xOpen = xOpen;
    sqlite3_vfs_register(&g_vfs, 1);
}

// The file at path keeps only its first keptBytes once it has been read `reads` times more.
void cutAfter(const QString& path, int reads, qint64 keptBytes) {
    g_path = path;
    g_keptBytes = keptBytes;
    g_tried = false;
    g_cut = false;
    g_readsLeft = reads;
}
void never() {
    g_readsLeft = -1;
}
// Whether the file was read often enough to be cut, and whether the system cut it.
bool wasTried() {
    return g_tried;
}
bool wasCut() {
    return g_cut;
}

} // namespace ShrinkingFile

// The criteria of a search, by name.
Command commandFor(const QString& criteria) {
    SearchQuery query;
    if (criteria == "title")
        query.titleContains(QStringLiteral("商品1"));
    else if (criteria == "location")
        query.locationContains(QStringLiteral("東京"));
    else if (criteria == "ended")
        query.endedBetween(QDate(2015, 3, 1), QDate(2015, 6, 14));
    else if (criteria == "seller")
        query.sellerIs(QStringLiteral("seller3"));
    else if (criteria == "auction ID")
        query.auctionIdIs(QStringLiteral("id77"));
    else if (criteria == "title and ended")
        query.titleContains(QStringLiteral("2")), query.endedBetween(QDate(2015, 1, 1), QDate(2015, 8, 31));
    return query.command();
}

ReadSplit split(unsigned threads, std::int64_t leastRowIdsPerThread = 1) {
    ReadSplit s;
    s.threads = threads;
    s.leastRowIdsPerThread = leastRowIdsPerThread;
    return s;
}

// Every row of the result as "rowid|cell|cell|…", first in the order read, then in the
// result's order.
QStringList dump(const DbMNG& store) {
    QStringList lines;
    const auto line = [](const DBRecord& row) {
        QStringList cells{row.rowId() ? QString::number(*row.rowId()) : QStringLiteral("-")};
        for (int i = 0; i < row.size(); ++i)
            cells << row.getItem(i);
        return cells.join(u'|');
    };
    for (const DBRecord& row : store.getList())
        lines << line(row);
    lines << QStringLiteral("-- ordered");
    for (const quint32 r : store.getOrder())
        lines << line(store.getList()[r]);
    return lines;
}

// Long enough rows that the file spans many pages and its descriptions overflow pages.
void fillWithDescriptions(const TempDatabase& db, int rows) {
    db.createTable();
    db.insertSyntheticRows(rows);
    db.exec(QStringLiteral("update GAVELO set DESCRIPTION = hex(randomblob(1500))"));
}

} // namespace

class TestPartedSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        ShrinkingFile::install();
    }
    void cleanup() { ShrinkingFile::never(); }

    void partsReadWhatOneConnectionReads_data();
    void partsReadWhatOneConnectionReads();
    void fileWithAWriteAheadLogIsReadWhole();
    void cancelMidwayKeepsTheFirstRowsInOrder();
    void fileCutShortDuringASearchIsAnError_data();
    void fileCutShortDuringASearchIsAnError();
};

void TestPartedSearch::partsReadWhatOneConnectionReads_data() {
    QTest::addColumn<QStringList>("setup"); // statements after the table is made
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<bool>("parted"); // whether the search is read in parts at all
    const QString rows =
        QStringLiteral("with recursive k(i) as (select 0 union all select i+1 from k where i+1<%1) "
                       "insert into GAVELO(AUCTIONID,TITLE,ID,PRICE,TOTALPRICE,ENDTIME,LOCATION,OTHER) "
                       "select 'id'||i, '商品'||i, 'seller'||(i%7), ''||(i*10), ''||(i%13*100), "
                       "printf('2015/%02d/%02d 12:00', 1+(i%12), 1+(i%28)), case i%3 when 0 then '東京都' "
                       "else '大阪府' end, "
                       "'備考' from k;");
    QTest::newRow("empty table") << QStringList{} << "" << false;
    QTest::newRow("one row") << QStringList{rows.arg(1)} << "" << false;
    QTest::newRow("two rows") << QStringList{rows.arg(2)} << "" << true;
    QTest::newRow("rows without auction IDs, NULL end times, times and totals in other forms")
        << QStringList{rows.arg(3000),
                       "update GAVELO set AUCTIONID = NULL where rowid % 3 = 0",
                       "update GAVELO set AUCTIONID = '' where rowid = 10",
                       "update GAVELO set ENDTIME = NULL where rowid % 11 = 0",
                       "update GAVELO set ENDTIME = '' where rowid % 17 = 0",
                       "update GAVELO set ENDTIME = '2015/3/1 9:00' where rowid % 19 = 0",
                       "update GAVELO set ENDTIME = '2015-03-01T09:00:00' where rowid % 23 = 0",
                       "update GAVELO set ENDTIME = 'いつか' where rowid % 29 = 0",
                       "update GAVELO set TOTALPRICE = '1,500円' where rowid % 5 = 0",
                       "update GAVELO set TOTALPRICE = '不明' where rowid % 31 = 0",
                       "update GAVELO set TOTALPRICE = NULL where rowid % 37 = 0"}
        << "" << true;
    QTest::newRow("gaps in the rowids, far apart and below zero")
        << QStringList{rows.arg(3000), "delete from GAVELO where rowid between 100 and 900 or rowid % 7 = 0",
                       "insert into GAVELO(rowid, AUCTIONID, ENDTIME) values (4611686018427387904, 'far', "
                       "'2015/05/05 12:00')",
                       "insert into GAVELO(rowid, AUCTIONID, ENDTIME) values (-3, 'below', '2015/05/05 "
                       "12:00')"}
        << "" << true;
    QTest::newRow("the whole span of rowids")
        << QStringList{rows.arg(50),
                       "insert into GAVELO(rowid, AUCTIONID) values (9223372036854775807, 'last')",
                       "insert into GAVELO(rowid, AUCTIONID) values (-9223372036854775808, 'first')"}
        << "" << true;
    QTest::newRow("title contains") << QStringList{rows.arg(3000)} << "title" << true;
    QTest::newRow("location contains") << QStringList{rows.arg(3000)} << "location" << true;
    QTest::newRow("ended between") << QStringList{rows.arg(3000)} << "ended" << true;
    QTest::newRow("title and ended") << QStringList{rows.arg(3000)} << "title and ended" << true;
    // An index gives these rows in its own order: read on one connection.
    QTest::newRow("seller is (by its index)") << QStringList{rows.arg(3000)} << "seller" << false;
    QTest::newRow("auction ID is (by its index)") << QStringList{rows.arg(3000)} << "auction ID" << false;
}

// Read in parts on four threads, as small as a part can be, the search gives the rows of the
// one connection, in the same order before and after the end-time sort (ties among equal end
// times keep the order read, so a range joined out of place shows).
void TestPartedSearch::partsReadWhatOneConnectionReads() {
    QFETCH(QStringList, setup);
    QFETCH(QString, criteria);
    QFETCH(bool, parted);
    TempDatabase db;
    db.createTable();
    for (const QString& sql : setup)
        db.exec(sql);
    const Command command = commandFor(criteria);

    {
        SqliteConnection connection(db.path());
        std::optional<SqliteTransaction> readLock;
        QCOMPARE(PartedSearch::plan(connection, command, split(4), readLock).has_value(), parted);
    }

    DbMNG one;
    one.setDbFilePath(db.path());
    one.setCommand(command);
    one.setReadSplit(split(1));
    QVERIFY(queryAndWait(one).isDone());

    for (const bool background : {true, false}) {
        DbMNG parts;
        parts.setDbFilePath(db.path());
        parts.setCommand(command);
        parts.setReadSplit(split(4));
        if (background)
            QVERIFY(queryAndWait(parts).isDone());
        else
            QVERIFY(parts.searchDB());
        QCOMPARE(parts.getColList(), one.getColList());
        QCOMPARE(dump(parts), dump(one));
        QVERIFY(parts.getTotalPrice() == one.getTotalPrice());
    }
    // A read-only register is read in parts the same way.
    DbMNG readOnly;
    readOnly.setDbFilePath(db.path());
    readOnly.setReadOnly(true);
    readOnly.setCommand(command);
    readOnly.setReadSplit(split(4));
    QVERIFY(queryAndWait(readOnly).isDone());
    QCOMPARE(dump(readOnly), dump(one));
}

// A file with a write-ahead log is read on one connection: its readers could each see another
// state of the file, as a writer commits between them.
void TestPartedSearch::fileWithAWriteAheadLogIsReadWhole() {
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(3000);
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    const Command command = SearchQuery().command();
    {
        SqliteConnection connection(db.path());
        std::optional<SqliteTransaction> readLock;
        QVERIFY(!PartedSearch::plan(connection, command, split(4), readLock));
    }
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(command);
    store.setReadSplit(split(4));
    QVERIFY(queryAndWait(store).isDone());
    QCOMPARE(int(store.getList().size()), 3000);
}

// A cancel stops every thread; the rows kept are the first ones in rowid order, none missing,
// as one connection would have read them up to there.
void TestPartedSearch::cancelMidwayKeepsTheFirstRowsInOrder() {
    TempDatabase db;
    db.createTable();
    const int total = 300000;
    db.insertSyntheticRows(total);
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(SearchQuery().command());
    store.setReadSplit(split(2, 1000));
    std::optional<WorkResult> result;
    QList<int> progress;
    store.setImportProgressChanged2([&](int rows) {
        progress << rows;
        store.ImportCancel2();
    });
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    QVERIFY2(result->isCancelled(), qPrintable(result->message));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first() % 100, 0);
    const auto& list = store.getList();
    QVERIFY(int(list.size()) < total);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].rowId() != std::int64_t(i + 1))
            QFAIL(qPrintable(QStringLiteral("row %1 has rowid %2").arg(i).arg(list[i].rowId().value_or(-1))));
}

void TestPartedSearch::fileCutShortDuringASearchIsAnError_data() {
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("reads"); // reads of the file before it is cut short
    QTest::addColumn<qint64>("keptBytes");
    QTest::newRow("one connection, cut to a page") << 1u << false << 40 << qint64(4096);
    QTest::newRow("one connection, cut to nothing") << 1u << false << 40 << qint64(0);
    QTest::newRow("one connection, read-only register") << 1u << true << 40 << qint64(4096);
    QTest::newRow("four connections, cut to half") << 4u << false << 200 << qint64(-2);
    QTest::newRow("four connections, read-only register") << 4u << true << 200 << qint64(4096);
}

// The register shrinks while the search reads it: the search ends with an error the window
// shows, and the program goes on.
void TestPartedSearch::fileCutShortDuringASearchIsAnError() {
    QFETCH(unsigned, threads);
    QFETCH(bool, readOnly);
    QFETCH(int, reads);
    QFETCH(qint64, keptBytes);
    TempDatabase db;
    fillWithDescriptions(db, 4000);
    const qint64 size = QFileInfo(db.path()).size();
    QVERIFY(size > 8 << 20);
    ShrinkingFile::cutAfter(db.path(), reads, keptBytes == -2 ? size / 2 : keptBytes);

    DbMNG store;
    store.setDbFilePath(db.path());
    store.setReadOnly(readOnly);
    store.setCommand(SearchQuery().command());
    store.setReadSplit(split(threads, 100));
    const WorkResult result = queryAndWait(store);
    QVERIFY(ShrinkingFile::wasTried());
    if (!ShrinkingFile::wasCut())
        QSKIP("this system keeps a file that others hold open from being cut short");
    QVERIFY2(result.isError(), qPrintable(result.message));
    QVERIFY2(!result.message.isEmpty(), "the failure says why");
}

QTEST_GUILESS_MAIN(TestPartedSearch)
#include "tst_partedsearch.moc"
