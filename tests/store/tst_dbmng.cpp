/*
 * Checks the SQLite store on temporary database files: saving, searching, progress, cancelling,
 * deleting, errors and the schemas it agrees to open. A store is given its file path and then a
 * command or a record before work is started on it. Import() and Import2() report their end
 * through a callback, which a test has to wait for before it reads the result, while searchDB()
 * and the delete methods answer the caller with true or false. TempDatabase supplies the file and
 * looks at what was really stored, and two tests hold a lock through a second SQLite connection of
 * their own.
 */
#include "platform/PageMemory.h"
#include "store/DbMNG.h"
#include "store/SearchQuery.h"
#include "store/StoreErrors.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The order is by text, so "0123" comes before "123"; tests that look at the first row rely on it.
// The statement has no placeholders, so its list of values is empty.
Command wholeTable() {
    return {QStringLiteral("SELECT * FROM GAVELO ORDER BY AUCTIONID"), {}};
}

// Captures the trace lines written while it lives.
class TraceCapture {
public:
    // A message handler is a plain function and cannot capture this object, so it reaches the
    // lines through a static pointer. The pointer is set before the handler is installed, because
    // a message may arrive right after that. One capture can be active at a time: a second would
    // take the pointer over.
    TraceCapture() {
        s_lines = &lines;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
            // Messages of other categories are dropped while the capture lives, so a test can
            // compare the lines with an exact list.
            if (ctx.category && QByteArray(ctx.category) == "gavelo.trace")
                s_lines->append(msg);
        });
    }
    ~TraceCapture() {
        // The old handler comes back before the pointer is cleared. In the other order a message
        // in between would be appended through a null pointer.
        qInstallMessageHandler(previous_);
        s_lines = nullptr;
    }
    QStringList lines;

private:
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler previous_;
};

} // namespace

// Each test makes its own TempDatabase, so no rows carry over and the tests do not depend on their
// order.
class TestDbMNG : public QObject {
    Q_OBJECT
private slots:
    void onlyTheProgramsOwnSchemaOpens_data();
    void onlyTheProgramsOwnSchemaOpens();
    void firstInsertCreatesTableIndexesAndRow();
    void savedValuesReadBackExactly();
    void insertOfStoredIdFailsAndKeepsRow();
    void replaceRewritesWholeRow();
    void replaceIntoFileWithoutTableFails();
    void saveWithoutPathOrRecordFails();
    void saveWhileAnotherConnectionHoldsALockFailsBusy_data();
    void saveWhileAnotherConnectionHoldsALockFailsBusy();
    void emptyAuctionIdsNeverCollide();
    void queryWithoutHitsHasColumns();
    void progressReports_data();
    void progressReports();
    void longQueryReportsByTime();
    void discardedResultGoesBackBeforeTheNextSearch();
    void cancelKeepsRowsReadBefore();
    void cancelBreaksOffALongStep();
    void queryFailures_data();
    void queryFailures();
    void failingStepMidQueryIsAnError();
    void outsideValuesAreBoundNeverSpliced();
    void deleteByAuctionId();
    void deleteFailures();

    void rowIdGoesWithTheRow();
    void deleteCountsTheRowsItRemoved_data();
    void deleteCountsTheRowsItRemoved();
    void saveReplacingARowByRowId_data();
    void saveReplacingARowByRowId();
    void saveGivingARowANewId_data();
    void saveGivingARowANewId();
};

void TestDbMNG::firstInsertCreatesTableIndexesAndRow() {
    TempDatabase db;
    // TempDatabase hands out a path without creating a file there, so the first save has to make
    // the file as well as the table.
    QVERIFY(!QFile::exists(db.path()));
    const WorkResult r = saveAndWait(db.path(), sampleRecord(QStringLiteral("x100")));
    QVERIFY2(r.isDone(), qPrintable(r.message));
    // Three indexes are named by the program. SQLite makes the one called
    // sqlite_autoindex_GAVELO_1 by itself for the unique key.
    QCOMPARE(db.schema(), QStringList({"index AUCTIONID_idx", "index ID_idx", "index TITLE_idx",
                                       "index sqlite_autoindex_GAVELO_1", "table GAVELO"}));
    QCOMPARE(db.rowCount(), 1);

    // A second insert into the same file leaves table and indexes as they were.
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x101"))).isDone());
    QCOMPARE(db.schema().size(), 5);
    QCOMPARE(db.rowCount(), 2);
}

void TestDbMNG::savedValuesReadBackExactly() {
    TempDatabase db;
    Gavelord g = sampleRecord(QStringLiteral("0123"));
    // Quotes, a semicolon, a comment mark and the LIKE wildcards are all in the title. Put into
    // the SQL text they would break or change the statement; as a bound value they have to come
    // back unchanged.
    g.setTitle(QStringLiteral("a'b\"c; DROP TABLE GAVELO; -- 100%_"));
    g.setOrg_other(QString()); // empty and none are both stored as NULL
    g.setOrg_tel(std::nullopt);
    // A name, an empty text and no text at all go into the three picture columns, 19 to 21. Only
    // the first may leave a value there.
    g.setImageList(ImageList{QStringLiteral("p1.jpg"), QString(), std::nullopt});
    QVERIFY(saveAndWait(db.path(), g).isDone());
    // As numbers "0123" and "123" would be the same key, and this insert would be refused.
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("123"))).isDone()); // the key compares texts

    const auto stored = db.row(QStringLiteral("0123"));
    QVERIFY(stored);
    QCOMPARE(stored->at(1), g.getTitle());
    QCOMPARE(stored->at(15), std::optional<QString>()); // TEL
    QCOMPARE(stored->at(16), std::optional<QString>()); // OTHER
    QCOMPARE(stored->at(19), std::optional<QString>(QStringLiteral("p1.jpg")));
    QCOMPARE(stored->at(20), std::optional<QString>());
    QCOMPARE(stored->at(21), std::optional<QString>());

    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(wholeTable());
    // The same row is now read through the store. Here a NULL reads as an empty text, while
    // TempDatabase reports it as no value.
    QVERIFY(store.searchDB());
    QCOMPARE(store.getColNum(), DbMNG::CULUM_MAX_NUM);
    QCOMPARE(store.getColList(), DbMNG::columnNames());
    // Two names are checked literally because the comparison above would still hold if
    // columnNames() itself had changed.
    QCOMPARE(store.getColList().at(11), QStringLiteral("ENDTIME"));
    QCOMPARE(store.getColList().at(17), QStringLiteral("LOCATION"));
    QCOMPARE(int(store.getList().size()), 2);
    const DBRecord& row = store.getList().front();
    // g is this sample with a new title, no TEL, no OTHER and other pictures. The remaining
    // expected values therefore come from an unchanged sample.
    const Gavelord s = sampleRecord(QStringLiteral("0123"));
    // The texts stand in column order. The four empty ones, at 15, 16, 20 and 21, are the columns
    // stored as NULL.
    const QStringList expected = {"0123",
                                  *g.getTitle(),
                                  *s.getId(),
                                  *s.getPrice(),
                                  *s.getOrg_tax(),
                                  *s.getOrg_send(),
                                  *s.getOrg_totalPrice(),
                                  *s.getInitprice(),
                                  *s.getBidorbuy(),
                                  *s.getBids(),
                                  *s.getStarttime(),
                                  *s.getEndtime(),
                                  *s.getOrg_postNum(),
                                  *s.getOrg_addres(),
                                  *s.getOrg_name(),
                                  "",
                                  "",
                                  *s.getLocation(),
                                  *s.getDescription(),
                                  "p1.jpg",
                                  "",
                                  ""};
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i)
        QCOMPARE(row.getItem(i), expected.at(i));
    QVERIFY(!row.getItem(15).isNull()); // NULL reads as the empty text, not none
}

void TestDbMNG::insertOfStoredIdFailsAndKeepsRow() {
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());
    Gavelord changed = sampleRecord(QStringLiteral("x1"));
    changed.setTitle(QStringLiteral("changed"));
    // Without a flag saveAndWait() inserts, so a stored ID is a conflict and not a request to
    // overwrite.
    const WorkResult r = saveAndWait(db.path(), changed);
    QVERIFY(r.isError());
    // What the user reads names the ID; the library's reason follows on a line of its own.
    QCOMPARE(r.message, StoreErrors::auctionIdTaken(QStringLiteral("x1")) +
                            QStringLiteral("\nUNIQUE constraint failed: GAVELO.AUCTIONID (19)"));
    // The title still has to be the first one: a refused insert changes nothing in the row that
    // holds the ID.
    QCOMPARE(db.row(QStringLiteral("x1"))->at(1), sampleRecord(QStringLiteral("x1")).getTitle());
    QCOMPARE(db.rowCount(), 1);
}

void TestDbMNG::replaceRewritesWholeRow() {
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());
    // Only the ID and the title are set, so each column after the title has to become NULL. A
    // value left over from the first save would mean that the row was merged instead of rewritten.
    Gavelord edited;
    edited.setAuctionID(QStringLiteral("x1"));
    edited.setTitle(QStringLiteral("新しい題"));
    edited.setImageList(ImageList{});
    QVERIFY(saveAndWait(db.path(), edited, DbMNG::INSERT_FLAG_REPLACE).isDone());
    const auto stored = db.row(QStringLiteral("x1"));
    QCOMPARE(stored->at(1), edited.getTitle());
    for (int i = 2; i < DbMNG::CULUM_MAX_NUM; ++i)
        QVERIFY2(!stored->at(i).has_value(), qPrintable(QString::number(i)));

    // A replace of a new auction ID adds a row.
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x2")), DbMNG::INSERT_FLAG_REPLACE).isDone());
    QCOMPARE(db.rowCount(), 2);
}

void TestDbMNG::replaceIntoFileWithoutTableFails() {
    TempDatabase db;
    const WorkResult r =
        saveAndWait(db.path(), sampleRecord(QStringLiteral("x1")), DbMNG::INSERT_FLAG_REPLACE);
    QVERIFY(r.isError());
    // The first line of a message is written for the user. The library's reason, with its result
    // code in brackets, follows from the second line on.
    QCOMPARE(r.message.section(u'\n', 1), QStringLiteral("no such table: GAVELO (1)"));
    QVERIFY(db.schema().isEmpty()); // replace never makes the table
}

void TestDbMNG::saveWithoutPathOrRecordFails() {
    TempDatabase db;
    // The path is good and only the record is missing, so the save has to be refused before it
    // creates the table.
    const WorkResult noRecord = saveAndWait(db.path(), std::nullopt);
    QVERIFY(noRecord.isError());
    QVERIFY(!noRecord.message.isEmpty());
    QCOMPARE(db.rowCount(), -1); // the file was not touched: no table

    // saveAndWait() takes a path, so the case without one is built by hand.
    DbMNG store;
    std::optional<WorkResult> result;
    store.setGavelord(sampleRecord(QStringLiteral("x")));
    store.setImportRunWorkerCompleted([&](const WorkResult& r) { result = r; });
    store.Import();
    // The refusal arrives through the callback like any other result. QTRY_VERIFY keeps the event
    // loop running until it has come.
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isError());
    QVERIFY(!result->message.isEmpty());
}

void TestDbMNG::saveWhileAnotherConnectionHoldsALockFailsBusy_data() {
    QTest::addColumn<QByteArray>("lock");
    // A writer's lock stops the save before its statement runs; a reader's lock lets the
    // statement run and stops the save at its commit.
    QTest::newRow("exclusive lock") << QByteArray("BEGIN EXCLUSIVE;");
    // BEGIN alone takes no lock. The SELECT takes a shared one, and the open transaction keeps it
    // after the rows have been read.
    QTest::newRow("reader at commit") << QByteArray("BEGIN; SELECT count(*) FROM GAVELO;");
}

void TestDbMNG::saveWhileAnotherConnectionHoldsALockFailsBusy() {
    QFETCH(QByteArray, lock);
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());

    sqlite3* other = nullptr;
    // SQLite expects the path in UTF-8. The temporary byte array lives until the end of this
    // statement, which is long enough for the call.
    sqlite3_open(db.path().toUtf8().constData(), &other);
    QCOMPARE(sqlite3_exec(other, lock.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    Gavelord changed = sampleRecord(QStringLiteral("x1"));
    changed.setTitle(QStringLiteral("changed"));
    // Both kinds of save are tried under the same lock, since a replace and an insert each have to
    // give up in the same way.
    const WorkResult replace = saveAndWait(db.path(), changed, DbMNG::INSERT_FLAG_REPLACE);
    const WorkResult insert = saveAndWait(db.path(), sampleRecord(QStringLiteral("x2")));
    // The lock is released before the checks: a failed check returns at once and would leave the
    // second connection open and the database locked.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    for (const WorkResult& r : {replace, insert}) {
        QVERIFY(r.isError());
        // Each message has two parts: a sentence for the user that says another process is using
        // the file, and SQLite's own reason below it.
        QVERIFY(r.message.section(u'\n', 0, 0).contains(QStringLiteral("別の処理が使用中")));
        QCOMPARE(r.message.section(u'\n', 1), QStringLiteral("database is locked (5)"));
    }
    QCOMPARE(db.rowCount(), 1);
    QCOMPARE(db.row(QStringLiteral("x1"))->at(1), sampleRecord(QStringLiteral("x1")).getTitle());

    // The failed saves left no transaction open: the next one goes through.
    QVERIFY(saveAndWait(db.path(), changed, DbMNG::INSERT_FLAG_REPLACE).isDone());
    QCOMPARE(db.row(QStringLiteral("x1"))->at(1), changed.getTitle());
}

// A unique key treats NULL as different from every other NULL, so rows without an ID can stand
// side by side. If the empty ID were stored as an empty text, the second save would fail.
void TestDbMNG::emptyAuctionIdsNeverCollide() {
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QString())).isDone());
    QVERIFY(saveAndWait(db.path(), sampleRecord(QString())).isDone());
    QCOMPARE(db.rowCount(), 2);
}

void TestDbMNG::queryWithoutHitsHasColumns() {
    TempDatabase db;
    db.createTable();
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(wholeTable());
    QVERIFY(queryAndWait(store).isDone());
    // The literal 22 pins the number of columns, which a comparison with the constant alone would
    // not do. The columns have to be known even though no row was read.
    QCOMPARE(store.getColNum(), 22);
    QCOMPARE(store.getColList(), DbMNG::columnNames());
    QVERIFY(store.getList().empty());
}

void TestDbMNG::progressReports_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("reports");
    // Reaching a hundred rows gives no report; the first one comes at 200. So 199 rows still give
    // none, and 250 give exactly one.
    QTest::newRow("100 rows: none") << 100 << QList<int>{};
    QTest::newRow("199 rows: none") << 199 << QList<int>{};
    QTest::newRow("250 rows: 200") << 250 << QList<int>{200};
    // Read in far less than the interval: the first report alone.
    QTest::newRow("1000 rows") << 1000 << QList<int>{200};
}

void TestDbMNG::progressReports() {
    QFETCH(int, rows);
    QFETCH(QList<int>, reports);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(rows);
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(wholeTable());
    QList<int> progress;
    QVERIFY(queryAndWait(store, &progress).isDone());
    // The whole list is compared, so a report too many fails the test just as a missing one does.
    QCOMPARE(progress, reports);
    QCOMPARE(int(store.getList().size()), rows);
}

// After the first report, a long query reports about every 100 ms, not every hundred rows: a
// rising count of the rows read so far, never more often than the interval allows.
void TestDbMNG::longQueryReportsByTime() {
    TempDatabase db;
    db.createTable();
    DbMNG store;
    store.setDbFilePath(db.path());
    // The query counts from 1 up to this number. Its condition on randomblob(3000) holds for each
    // row, so it costs time without dropping any, and all 150000 rows come out.
    const int rows = 150000;
    // Each row costs the library some work of its own, so that reading them takes a while.
    store.setCommand({QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                     "WHERE x < %1) SELECT x FROM c WHERE length(randomblob(3000)) > 0")
                          .arg(rows),
                      {}});
    QList<int> progress;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(queryAndWait(store, &progress).isDone());
    const qint64 elapsedMs = timer.elapsed();
    QCOMPARE(int(store.getList().size()), rows);

    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first(), 200);
    for (qsizetype i = 1; i < progress.size(); ++i) {
        QVERIFY2(progress[i] > progress[i - 1], qPrintable(QString::number(progress[i])));
        // Even when the clock decides, a report falls on a full hundred of rows.
        QCOMPARE(progress[i] % 100, 0);
        QVERIFY(progress[i] <= rows);
    }
    // This allows the first report, one for each full 100 ms and one to spare: a query of 1000 ms
    // may give 12 at most.
    QVERIFY2(progress.size() <= 2 + elapsedMs / 100,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(progress.size()).arg(elapsedMs)));
    // On a fast machine the query may end too soon for several reports, so the lower limit applies
    // only from half a second on. It asks for just three, to leave room for uneven timing.
    if (elapsedMs >= 500)
        QVERIFY2(progress.size() >= 3,
                 qPrintable(QStringLiteral("%1 reports in %2 ms").arg(progress.size()).arg(elapsedMs)));
}

// A store let go of frees its rows on the query thread before that thread runs the next search,
// and their blocks go back to the system: one search after another holds the memory of one.
void TestDbMNG::discardedResultGoesBackBeforeTheNextSearch() {
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(20000);
    // A thousand random bytes written in hex are 2000 characters, which makes 40 million
    // characters over 20000 rows. That is large enough to stand out from the other memory the
    // process uses.
    db.exec(QStringLiteral("update GAVELO set DESCRIPTION = hex(randomblob(1000))"));
    // As a double, the difference of two readings can go below zero without wrapping round.
    const auto held = [] { return double(PageMemory::bytesHeld()); };
    const double before = held();
    auto first = std::make_unique<DbMNG>();
    first->setDbFilePath(db.path());
    first->setCommand(SearchQuery().command());
    QVERIFY(queryAndWait(*first).isDone());
    const double one = held() - before;
    // This first makes sure that the result shows up in the measurement. Otherwise the comparison
    // at the end could pass without having measured anything.
    QVERIFY2(one > 40e6, qPrintable(QString::number(one)));

    // The handle the list would keep goes too; then the next search.
    std::shared_ptr<const std::vector<DBRecord>> shown = first->sharedList();
    // The rows are shared, so they are freed only when the last holder lets go. Either the store
    // or the handle, if kept, would hold the first result in memory beside the second.
    first.reset();
    shown.reset();
    DbMNG second;
    second.setDbFilePath(db.path());
    second.setCommand(SearchQuery().command());
    QVERIFY(queryAndWait(second).isDone());
    QCOMPARE(second.getList().size(), size_t(20000));
    // Two results held together would come to about twice the size of one. A fifth on top leaves
    // room for what the process needs besides.
    QVERIFY2(held() - before < 1.2 * one,
             qPrintable(QStringLiteral("%1 of %2").arg(held() - before).arg(one)));
}

void TestDbMNG::cancelKeepsRowsReadBefore() {
    TempDatabase db;
    db.createTable();
    // The cancel is asked for at the first report, and the query has to have plenty of rows left
    // by then. With a small table it could finish before the cancel takes effect.
    const int total = 200000;
    db.insertSyntheticRows(total);
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand({QStringLiteral("SELECT AUCTIONID FROM GAVELO ORDER BY rowid"), {}});
    std::optional<WorkResult> result;
    // The first report comes after 200 rows, so at least that many have to be kept. The callback
    // uses the store by reference, and the test waits for the end before the store goes out of
    // scope.
    store.setImportProgressChanged2([&](int) { store.ImportCancel2(); });
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    QVERIFY(result->isCancelled());
    const auto& list = store.getList();
    QVERIFY(list.size() >= 200);
    QVERIFY(int(list.size()) < total);
    // The rows kept are exactly the first ones, in order.
    for (size_t i = 0; i < list.size(); i += 997)
        QCOMPARE(list[i].getItem(0), QStringLiteral("id%1").arg(i));
    // Steps of 997 can pass over the last row, so it is checked by itself. The synthetic IDs start
    // at id0, so the last of n rows is id(n - 1).
    QCOMPARE(list.back().getItem(0), QStringLiteral("id%1").arg(list.size() - 1));
}

// A statement may work long before its first row (sorting a large table): a cancel stops it
// there too, and it ends as cancelled, not as a failure.
void TestDbMNG::cancelBreaksOffALongStep() {
    TempDatabase db;
    db.createTable();
    DbMNG store;
    store.setDbFilePath(db.path());
    // The query has to count to a million million before it gives its only row, so no progress
    // report comes up from which it could be cancelled.
    store.setCommand({QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                     "WHERE x < 1000000000000) SELECT count(*) FROM n"),
                      {}});
    std::optional<WorkResult> result;
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    // The wait lets the statement get going, so that the cancel meets it in the middle of its
    // work. The next check makes sure that it had not ended already.
    QTest::qWait(200);
    QVERIFY(!result);
    store.ImportCancel2();
    // Left to itself the count would go on far beyond these 20 seconds, so an end within them
    // comes from the cancel.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QVERIFY2(result->isCancelled(), qPrintable(result->message));
    QVERIFY(store.getList().empty());
}

void TestDbMNG::queryFailures_data() {
    QTest::addColumn<QByteArray>("content"); // file content; "<none>" for no file at all
    QTest::addColumn<QString>("message");
    // SQLite recognises its files by their header, which 4096 times "x" does not have.
    QTest::newRow("not a database") << QByteArray(4096, 'x') << QStringLiteral("file is not a database (26)");
    // SQLite takes an empty file for a database without tables, so opening it works and the error
    // comes only with the statement.
    QTest::newRow("no record table") << QByteArray() << QStringLiteral("no such table: GAVELO (1)");
    QTest::newRow("no file") << QByteArray("<none>") << QStringLiteral("no such table: GAVELO (1)");
}

void TestDbMNG::queryFailures() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TempDatabase db;
    // The file object is closed at the end of this block, so the content is on disk before the
    // store opens it.
    if (content != "<none>") {
        QFile f(db.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The same failure is looked at in both ways of searching. Here the message comes with the
    // result; on the caller's thread the answer is only false, and the message goes to the trace.
    DbMNG background;
    background.setDbFilePath(db.path());
    background.setCommand(wholeTable());
    const WorkResult r = queryAndWait(background);
    QVERIFY(r.isError());
    QCOMPARE(r.message, message);
    QCOMPARE(background.getColNum(), 0);
    QVERIFY(background.getColList().isEmpty());
    QVERIFY(QFile::exists(db.path())); // opening creates the file where none was

    // The capture starts after the background search has ended, so the list can hold only what
    // searchDB() writes.
    TraceCapture trace;
    DbMNG sync;
    sync.setDbFilePath(db.path());
    sync.setCommand(wholeTable());
    QVERIFY(!sync.searchDB());
    QCOMPARE(trace.lines, QStringList{message});
}

void TestDbMNG::failingStepMidQueryIsAnError() {
    TempDatabase db;
    db.createTable();
    // The rows are id0 to id9 in rowid order, so "id5" is the sixth. For that row the query takes
    // abs() of the smallest 64-bit integer, whose positive counterpart does not fit, and SQLite
    // reports an overflow.
    db.insertSyntheticRows(10);
    // Evaluating the sixth row overflows: the step fails after five rows were read.
    const Command failing{
        QStringLiteral("SELECT AUCTIONID, CASE WHEN AUCTIONID = ? "
                       "THEN abs(-9223372036854775807 - 1) ELSE 1 END FROM GAVELO ORDER BY rowid"),
        {QStringLiteral("id5")}};
    DbMNG background;
    background.setDbFilePath(db.path());
    background.setCommand(failing);
    const WorkResult r = queryAndWait(background);
    // The five rows read before must not make this look like a finished search with few hits.
    QVERIFY(r.isError());
    QCOMPARE(r.message, QStringLiteral("integer overflow (1)"));

    TraceCapture trace;
    DbMNG sync;
    sync.setDbFilePath(db.path());
    sync.setCommand(failing);
    QVERIFY(!sync.searchDB());
    QCOMPARE(trace.lines, QStringList{QStringLiteral("integer overflow (1)")});
}

void TestDbMNG::outsideValuesAreBoundNeverSpliced() {
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());
    DbMNG store;
    store.setDbFilePath(db.path());
    // Put into the SQL text, this value would close the quotes, and its OR would match every row.
    // Bound, it is one long text that no title equals.
    store.setCommand(
        {QStringLiteral("SELECT * FROM GAVELO WHERE TITLE LIKE ?"), {QStringLiteral("x' OR '1'='1")}});
    QVERIFY(store.searchDB());
    QVERIFY(store.getList().empty());

    // Inside a LIKE pattern a percent sign keeps its wildcard meaning.
    DbMNG like;
    like.setDbFilePath(db.path());
    // The sample record has 限定 in its title, so the pattern finds the one row stored above.
    like.setCommand({QStringLiteral("SELECT * FROM GAVELO WHERE TITLE LIKE ?"), {QStringLiteral("%限定%")}});
    QVERIFY(like.searchDB());
    QCOMPARE(int(like.getList().size()), 1);

    // A command whose values do not fit its placeholders is refused like a failed preparation.
    DbMNG mismatch;
    mismatch.setDbFilePath(db.path());
    mismatch.setCommand({QStringLiteral("SELECT * FROM GAVELO WHERE TITLE = ?"), {}});
    QVERIFY(queryAndWait(mismatch).isError());

    // No path or no command: done at once with nothing, and false on the caller's thread.
    DbMNG unset;
    // Through the background search, missing settings count as done with nothing to show.
    // searchDB() cannot tell that apart for its caller and answers false.
    QVERIFY(queryAndWait(unset).isDone());
    QCOMPARE(unset.getColNum(), 0);
    QVERIFY(!unset.searchDB());
}

void TestDbMNG::deleteByAuctionId() {
    TempDatabase db;
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x2"))).isDone());

    // A delete may follow the finished query on the same store object.
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(wholeTable());
    QVERIFY(store.searchDB());
    // "x1" sorts before "x2", so the first row of the list is the one deleted here.
    QVERIFY(store.delRecord(store.getList().front().getItem(0)));
    QCOMPARE(db.rowCount(), 1);
    QVERIFY(!db.row(QStringLiteral("x1")));
    // An ID that no row holds is no failure: the answer tells whether the statement ran, and
    // getDeletedCount() tells how many rows went.
    QVERIFY(store.delRecord(QStringLiteral("no such id")));
    QCOMPARE(db.rowCount(), 1);
}

void TestDbMNG::deleteFailures() {
    TempDatabase db;
    DbMNG noPath;
    QVERIFY(!noPath.delRecord(QStringLiteral("x1")));

    DbMNG noId;
    noId.setDbFilePath(db.path());
    // A missing ID is refused outright. It must not be taken for a request to delete the rows that
    // have none.
    QVERIFY(!noId.delRecord(std::nullopt));

    // The capture begins after the two refusals above, so the list holds only what the delete
    // without a table writes.
    TraceCapture trace;
    DbMNG noTable;
    noTable.setDbFilePath(db.path());
    QVERIFY(!noTable.delRecord(QStringLiteral("x1")));
    QCOMPARE(trace.lines, QStringList{QStringLiteral("no such table: GAVELO (1)")});

    // A lock held by another connection fails the delete at once (no busy time-out).
    trace.lines.clear();
    QVERIFY(saveAndWait(db.path(), sampleRecord(QStringLiteral("x1"))).isDone());
    sqlite3* other = nullptr;
    sqlite3_open(db.path().toUtf8().constData(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    DbMNG locked;
    locked.setDbFilePath(db.path());
    QVERIFY(!locked.delRecord(QStringLiteral("x1")));
    // The lock has to be gone before the checks, because rowCount() needs to read the file.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(trace.lines, QStringList{QStringLiteral("database is locked (5)")});
    QCOMPARE(db.rowCount(), 1);
}

void TestDbMNG::rowIdGoesWithTheRow() {
    TempDatabase db;
    // This makes three rows: 1 and 2 without an auction ID and 3 with "n1". The tests on row IDs
    // below start from the same rows.
    db.createRowsWithoutIds();
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand({QStringLiteral("SELECT rowid,* FROM GAVELO ORDER BY rowid DESC"), {}});
    QVERIFY(queryAndWait(store).isDone());
    // The rowid is no column of the result: 22 columns, the first the auction ID.
    QCOMPARE(store.getColNum(), DbMNG::CULUM_MAX_NUM);
    QCOMPARE(store.getColList(), DbMNG::columnNames());
    QStringList read;
    for (const DBRecord& row : store.getList()) {
        QCOMPARE(row.size(), DbMNG::CULUM_MAX_NUM);
        // Each row shows as "rowid:ID:title". A row that came without its rowid would show -1, and
        // a missing ID leaves the middle part empty, as in "2::無番2".
        read << QString::number(row.rowId().value_or(-1)) + ':' + row.getItem(0) + ':' + row.getItem(1);
    }
    QCOMPARE(read, (QStringList{"3:n1:番号付き", "2::無番2", "1::無番1"}));

    // Only a leading rowid goes with the row; elsewhere it is a column like any other.
    DbMNG other;
    other.setDbFilePath(db.path());
    other.setCommand({QStringLiteral("SELECT *, rowid FROM GAVELO"), {}});
    QVERIFY(other.searchDB());
    // With the rowid at the end there are 23 columns, and the row itself has no rowId() that a
    // delete or a save could use.
    QCOMPARE(other.getColNum(), DbMNG::CULUM_MAX_NUM + 1);
    QCOMPARE(other.getList().front().rowId(), std::nullopt);
}

void TestDbMNG::deleteCountsTheRowsItRemoved_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<int>("rowId"); // 0: deleted by auction ID
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("remaining");
    // The rows are written as "rowid:ID:title", with NULL where no auction ID is stored.
    const QStringList all{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き"};
    QTest::newRow("row without ID by rowid") << QString() << 2 << 1 << QStringList{all[0], all[2]};
    // A rowid finds a row only while it has no auction ID: this one was given to a row with one.
    QTest::newRow("rowid of a row with an ID") << QString() << 3 << 0 << all;
    QTest::newRow("rowid no row holds") << QString() << 9 << 0 << all;
    QTest::newRow("by auction ID") << "n1" << 0 << 1 << QStringList{all[0], all[1]};
    QTest::newRow("auction ID no row holds") << "x" << 0 << 0 << all;
}

void TestDbMNG::deleteCountsTheRowsItRemoved() {
    QFETCH(QString, auctionID);
    QFETCH(int, rowId);
    QFETCH(int, deleted);
    QFETCH(QStringList, remaining);
    TempDatabase db;
    db.createRowsWithoutIds();
    DbMNG store;
    store.setDbFilePath(db.path());
    // A rowid of 0 in the data stands for a delete by auction ID. Each case has to answer true,
    // even when no row matched.
    QVERIFY(rowId ? store.delRecordByRowId(rowId) : store.delRecord(auctionID));
    // The count is what tells a delete that removed a row from one that found nothing.
    QCOMPARE(store.getDeletedCount(), deleted);
    QCOMPARE(db.storedRows(), remaining);
}

void TestDbMNG::saveReplacingARowByRowId_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<int>("rowId");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("stored");
    // Row 2 goes and the record comes in as a new row. SQLite numbers it one above the largest
    // rowid present, 3 + 1 = 4, and does not fill the gap.
    QTest::newRow("new ID") << "n2" << 2 << QString()
                            << QStringList{"1:NULL:無番1", "3:n1:番号付き", "4:n2:編集後"};
    // The insert fails: the row deleted before it in the same transaction is back.
    QTest::newRow("ID already stored") << "n1" << 2 << "UNIQUE constraint failed: GAVELO.AUCTIONID (19)"
                                       << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き"};
    // The row is gone and its rowid has gone to a row with an ID: that row stays.
    QTest::newRow("rowid now of a row with an ID")
        << "n2" << 3 << QString()
        << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き", "4:n2:編集後"};
}

void TestDbMNG::saveReplacingARowByRowId() {
    QFETCH(QString, auctionID);
    QFETCH(int, rowId);
    QFETCH(QString, error);
    QFETCH(QStringList, stored);
    TempDatabase db;
    db.createRowsWithoutIds();
    Gavelord record = sampleRecord(auctionID);
    record.setTitle(QStringLiteral("編集後"));
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setGavelord(record);
    // This makes the save delete the given row and insert the record in one transaction. The store
    // is set up by hand because saveAndWait() is not given a rowid anywhere.
    store.setReplacedRowId(rowId);
    std::optional<WorkResult> result;
    store.setImportRunWorkerCompleted([&](const WorkResult& r) { result = r; });
    store.Import();
    QTRY_VERIFY(result.has_value());
    // A save that went through has no second line in its message, which equals the empty text the
    // data gives for success.
    QCOMPARE(result->message.section(u'\n', 1), error);
    QCOMPARE(result->isError(), !error.isEmpty());
    QCOMPARE(db.storedRows(), stored);
}

void TestDbMNG::saveGivingARowANewId_data() {
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("stored");
    const QString title = QStringLiteral("二番目");
    // The row keeps its rowid 3 and only its content changes. A save that replaces a row by rowid
    // gives the record a new one instead.
    QTest::newRow("new ID") << "n1"
                            << "n9" << QString()
                            << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n9:編集後", "4:n2:" + title};
    // Another row's ID is never taken over: both rows stay as they were.
    QTest::newRow("ID of another row")
        << "n1"
        << "n2" << StoreErrors::auctionIdTaken("n2")
        << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き", "4:n2:" + title};
    // No row holds "n7", so there is nothing to change. The save has to fail and must not add the
    // record as a new row.
    QTest::newRow("row gone meanwhile")
        << "n7"
        << "n9" << QStringLiteral("オークションID「n7」のレコードが見つからないため保存できませんでした。")
        << QStringList{"1:NULL:無番1", "2:NULL:無番2", "3:n1:番号付き", "4:n2:" + title};
}

void TestDbMNG::saveGivingARowANewId() {
    QFETCH(QString, replaced);
    QFETCH(QString, auctionID);
    QFETCH(QString, error);
    QFETCH(QStringList, stored);
    TempDatabase db;
    db.createRowsWithoutIds();
    // This adds a fourth row with an ID, so that one case can try to take over the ID of a row
    // that exists.
    Gavelord other = sampleRecord(QStringLiteral("n2"));
    other.setTitle(QStringLiteral("二番目"));
    QVERIFY(saveAndWait(db.path(), other).isDone());

    Gavelord record = sampleRecord(auctionID);
    record.setTitle(QStringLiteral("編集後"));
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setGavelord(record);
    // The row is looked for by the ID it had before, while the record already carries the new one.
    store.setReplacedAuctionId(replaced);
    std::optional<WorkResult> result;
    store.setImportRunWorkerCompleted([&](const WorkResult& r) { result = r; });
    store.Import();
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->isError(), !error.isEmpty());
    // Only the beginning is compared, since the library's reason may follow on a further line. For
    // a save that went through, the expected text is empty and any message matches.
    QVERIFY2(result->message.startsWith(error), qPrintable(result->message));
    QCOMPARE(db.storedRows(), stored);
}

void TestDbMNG::onlyTheProgramsOwnSchemaOpens_data() {
    QTest::addColumn<QString>("sql");       // run on a register with the record table
    QTest::addColumn<QString>("technical"); // what the message names; empty: the register opens
    QTest::newRow("the record table alone") << QString() << QString();
    QTest::newRow("an index of the user's own on the record table")
        << "create index LOCATION_idx on GAVELO(LOCATION)" << QString();
    // The primary key brings an index that SQLite names itself, so that one has to be accepted
    // together with the named index.
    QTest::newRow("the purchase progress with its key and an index")
        << "create table GAVELO_PROGRESS(AUCTIONID TEXT PRIMARY KEY, STEP INTEGER);"
           "create index GAVELO_PROGRESS_STEP on GAVELO_PROGRESS(STEP)"
        << QString();
    // ANALYZE makes SQLite create a statistics table of its own, which must not count as foreign.
    QTest::newRow("the library's statistics") << "analyze" << QString();
    // A trigger that deletes rows behind every insert: an import would report rows it lost.
    QTest::newRow("trigger") << "create trigger eat after insert on GAVELO begin delete from GAVELO "
                                "where rowid < new.rowid; end"
                             << "trigger eat";
    // Creating the view stores only its text, but reading from it would never come to an end.
    QTest::newRow("view") << "create view ENDLESS as with recursive k(i) as (select 1 union all "
                             "select i+1 from k) select * from k"
                          << "view ENDLESS";
    // Two foreign objects are in the file, and the message names the view, which was created
    // first.
    QTest::newRow("instead-of trigger on a view")
        << "create view V as select * from GAVELO; create trigger redirect instead of insert on V "
           "begin delete from GAVELO; end"
        << "view V";
    QTest::newRow("a table of another program") << "create table NOTES(x)"
                                                << "table NOTES";
    // A name that begins like the program's own does not make the table acceptable. The table is
    // named rather than its index, which was created after it.
    QTest::newRow("an index on another program's table")
        << "create table gavelo_notes(x); create index notes_x on gavelo_notes(x)"
        << "table gavelo_notes";
}

// Only what the program makes: anything else could change or multiply rows behind its
// statements. Refused on open, saying so and naming the first such object.
void TestDbMNG::onlyTheProgramsOwnSchemaOpens() {
    QFETCH(QString, sql);
    QFETCH(QString, technical);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(3);
    if (!sql.isEmpty())
        db.exec(sql);
    // A register has to be judged alike whether it is opened for reading only or for writing as
    // well.
    for (const bool readOnly : {false, true}) {
        const QString problem = DbMNG::registerProblem(db.path(), readOnly);
        if (technical.isEmpty()) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The loop goes on instead of returning, so that an accepted schema is tried in both
            // modes too.
            continue;
        }
        QVERIFY2(
            problem.startsWith(QStringLiteral("「%1」にはGaveloが作らないもの（トリガー、ビューなど）があり")
                                   .arg(QDir::toNativeSeparators(db.path()))),
            qPrintable(problem));
        // The second part of the message has to be exactly the kind and the name of the object,
        // with nothing after it.
        QVERIFY2(problem.section('\n', 1) == technical, qPrintable(problem));
    }
}

// The tests need an event loop for the callbacks but no windows, so the main function made here
// creates an application without a graphical part.
QTEST_GUILESS_MAIN(TestDbMNG)
#include "tst_dbmng.moc"
