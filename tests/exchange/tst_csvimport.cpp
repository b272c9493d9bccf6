/*
 * Runs the CSV import against temporary databases and files and checks what is stored, counted and
 * reported. The import has two steps that share a plan: CsvImport::read goes through the file and
 * fills a CsvImportPlan without storing rows, and CsvImport::write then takes that plan and an
 * answer for duplicate IDs. Most tests write a small file, run both steps and compare the plan,
 * the counts and the rows in GAVELO. CsvReader, the record splitter, is also tested alone. Failed
 * and cancelled writes are compared with a picture of the register taken before, since they must
 * leave it as it was.
 */
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvReader.h"
#include "store/DbMNG.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"
#include "support/TestWorkerContext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace {
// The whole register through the store, written by the export as the user gets it.
void exportRegister(const QString& dbPath, const QString& csvPath) {
    DbMNG store;
    store.setDbFilePath(dbPath);
    store.setCommand({QStringLiteral("select * from GAVELO order by AUCTIONID"), {}});
    QVERIFY(queryAndWait(store).isDone());
    CsvExport csv;
    QVERIFY2(csv.write(csvPath, store.getColList(), store.getList(), store.getColNum()),
             qPrintable(csv.errorString()));
}

// A register whose values hold what a CSV file has to carry through: quotes, commas, line
// breaks of both kinds, code page 932's own characters, long HTML and empty columns.
void fillFixture(const TempDatabase& db) {
    db.createTable();
    QStringList full;
    // Each column gets a value of its own (値0, 値1, ...), so that two columns swapped on the way
    // show up as a difference.
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i)
        full << QStringLiteral("値%1").arg(i);
    full[0] = QStringLiteral("x100");
    full[1] = QStringLiteral("限定\"品\", 箱付き");
    full[16] = QStringLiteral("一行目\r\n二行目\n三行目");
    full[18] = QStringLiteral("<p class=\"a\">～①髙－</p>") + QString(5000, QLatin1Char('x'));
    db.insertRow(full);
    // The null value in the middle checks that a column without a value keeps its place: 1200 must
    // come back at position 3 and not slide to position 2.
    db.insertRow({QStringLiteral("a200"), QStringLiteral("ﾊﾝｶｸ"), QString(), QStringLiteral("1200")});
    // The ID 0200 would lose its leading zero if it were ever taken for a number, and the title is
    // a field made of one quote alone.
    db.insertRow({QStringLiteral("0200"), QStringLiteral("\"")});
}

// The library's whole check of a database file: "ok", or what it found.
QByteArray integrityCheck(const QString& dbPath) {
    sqlite3* c = nullptr;
    sqlite3_open(dbPath.toUtf8().constData(), &c);
    sqlite3_stmt* stmt = nullptr;
    QByteArray result = "<not run>";
    if (sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(c);
    return result;
}

// A failed read is only logged and the plan is returned as far as it was filled, so a caller
// notices the failure through its own checks on the plan. Tests that are about the result of the
// read call CsvImport::read directly.
CsvImportPlan readPlan(const QString& csvPath, const QString& dbPath) {
    CsvImportPlan plan;
    const WorkResult r = CsvImport::read(csvPath, dbPath, nullptr, plan);
    if (!r.isDone())
        qWarning("%s", qPrintable(r.message));
    return plan;
}

// Names are joined as they are, without quoting, so they must not hold a comma, a quote or a line
// break.
QByteArray header(const QStringList& names) {
    return names.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// Each record as its line, its fields joined by "|", and its error if any (fatal ones marked
// "!!" with the line the field began on), joined by " / ".
QString describe(CsvReader& reader) {
    CsvRecord record;
    QStringList got;
    while (reader.next(record)) {
        QString fields;
        // The separator depends on the index and not on the text so far, so empty fields stay
        // visible: a, b and two empty fields give "a|b||".
        for (size_t k = 0; k < record.fields.size(); ++k)
            fields += (k ? QStringLiteral("|") : QString()) + QString::fromUtf8(record.fields[k]);
        // fatal is asked before isMalformed, so that a fatal record gets its own mark whatever
        // isMalformed says of it.
        got << QString::number(record.line) + u':' +
                   (record.fatal           ? QStringLiteral("!!%1 ").arg(record.errorLine) + record.error
                    : record.isMalformed() ? u'!' + record.error
                                           : fields);
        // Nothing is asked of the reader after a fatal record, since there is no telling where the
        // next record would begin.
        if (record.fatal)
            break;
    }
    return got.join(QStringLiteral(" / "));
}

// Imports the file whole into the register, answering every question with going on.
CsvImportCounts importAll(const QString& csvPath, const QString& dbPath, CsvImportPlan* planOut = nullptr) {
    CsvImportPlan plan;
    CsvImportCounts counts;
    const WorkResult read = CsvImport::read(csvPath, dbPath, nullptr, plan);
    if (!read.isDone()) {
        qWarning("read: %s", qPrintable(read.message));
        return counts;
    }
    const WorkResult written = CsvImport::write(dbPath, plan, CsvImport::Duplicates::Skip, nullptr, counts);
    if (!written.isDone())
        qWarning("write: %s", qPrintable(written.message));
    if (planOut)
        *planOut = plan;
    return counts;
}
} // namespace

// Qt Test calls the private slots by itself. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once for each row of it, taking the values by column name
// with QFETCH. The class has no fields: what a test needs it makes locally, so the slots don't
// depend on their order.
class TestCsvImport : public QObject {
    Q_OBJECT
private slots:
    void splitsRecords_data();
    void splitsRecords();
    void roundTripsTheExport();
    void readsEitherEncoding_data();
    void readsEitherEncoding();
    void matchesColumnsByName();
    void listsRefusedLines();
    void listsTheFirstOnly();
    void findsRewrittenTimesAndAmounts_data();
    void findsRewrittenTimesAndAmounts();
    void refusesAFileChangedBeforeTheWrite();
    void duplicateIds_data();
    void duplicateIds();
    void failedWriteLeavesTheRegister();
    void cancelledWriteLeavesTheRegister();
    void manyRowsKeepTheSchema_data();
    void manyRowsKeepTheSchema();
    void unreadableFilesFail_data();
    void unreadableFilesFail();
};

void TestCsvImport::splitsRecords_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // Four fields, the last two empty: one with nothing between its commas, one written as a pair
    // of quotes. Both read as empty text, and the break at the end of the file starts no third
    // record.
    QTest::newRow("quoted and plain")
        << QByteArray("a,\"b\",,\"\"\r\nc\n") << QStringLiteral("1:a|b|| / 2:c");
    QTest::newRow("doubled quotes") << QByteArray("\"x\"\"y\"\"\",\"\"\"\"") << QStringLiteral("1:x\"y\"|\"");
    QTest::newRow("breaks inside quotes count as lines")
        << QByteArray("\"a\r\nb\nc\",d\r\ne") << QStringLiteral("1:a\r\nb\nc|d / 4:e");
    QTest::newRow("blank lines are passed over")
        << QByteArray("a\r\n\r\n\nb\r\n") << QStringLiteral("1:a / 4:b");
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << QStringLiteral("1:a / 2:b");
    QTest::newRow("trailing comma") << QByteArray("a,") << QStringLiteral("1:a|");
    QTest::newRow("stray quote, reading goes on")
        << QByteArray("ab\"c,d\r\ne")
        << QStringLiteral("1:!引用符で囲まれていない項目に引用符があります / 2:e");
    QTest::newRow("text after the closing quote")
        << QByteArray("\"a\"b,c\nd") << QStringLiteral("1:!閉じた引用符の後に文字があります / 2:d");
    // A quote left open takes every line after it in: the file cannot be read past it, and the
    // line named is where the field began, not where the file ended.
    QTest::newRow("quote left open") << QByteArray("a\nb,\"c,d\ne\nf")
                                     << QStringLiteral(
                                            "1:a / 2:!!2 2行目で始まる項目の引用符が閉じられていません");
    QTest::newRow("quote left open, closed by a later one")
        << QByteArray("a\nb,\"c\nd,e\nf,\"g\"\nh")
        << QStringLiteral("1:a / 2:!!2 2行目で始まる項目の引用符が閉じられていません");
    // QByteArrayLiteral takes the length from the literal. The constructor from a plain C string
    // would stop at the NUL and drop the very byte this case is about.
    QTest::newRow("NUL unquoted") << QByteArrayLiteral("a\nb,c\0d\ne")
                                  << QStringLiteral(
                                         "1:a / 2:!!2 2行目で始まる項目にNUL文字（0x00）があります");
    QTest::newRow("NUL in a field over lines")
        << QByteArrayLiteral("a\n\"b\r\nc\0\"\ne")
        << QStringLiteral("1:a / 2:!!2 2行目で始まる項目にNUL文字（0x00）があります");
}

void TestCsvImport::splitsRecords() {
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    CsvReader inMemory(text);
    // The reading from memory is checked against the expected text first, so a failure only in the
    // loop below points at the joining of pieces and not at the splitting itself.
    QCOMPARE(describe(inMemory), expected);
    // Read from a device in pieces small enough to cut every CR LF, doubled quote and field.
    for (const qsizetype piece : {1, 2, 3, 5}) {
        QBuffer device(&text);
        QVERIFY(device.open(QIODevice::ReadOnly));
        CsvReader reader(device, piece);
        QCOMPARE(describe(reader), expected);
    }
}

void TestCsvImport::roundTripsTheExport() {
    TempDatabase original;
    fillFixture(original);
    const QString csv = QDir(original.folder()).filePath(QStringLiteral("out.csv"));
    exportRegister(original.path(), csv);

    // Into a register that has no table yet, as a file newly made.
    TempDatabase copy;
    // createTable is not called for this database, so the write has to make the table before it
    // can store rows.
    copy.exec(QStringLiteral("pragma user_version = 0"));
    CsvImportPlan plan;
    QVERIFY(CsvImport::read(csv, copy.path(), nullptr, plan).isDone());
    QCOMPARE(plan.encoding, CsvImportPlan::Encoding::CodePage932);
    QVERIFY(plan.refused.isEmpty());
    QVERIFY(plan.unknownColumns.isEmpty() && plan.missingColumns.isEmpty());
    CsvImportCounts counts;
    QVERIFY(CsvImport::write(copy.path(), plan, CsvImport::Duplicates::Skip, nullptr, counts).isDone());
    // The four counts are rows added, replaced, skipped and refused, in that order, as
    // duplicateIds_data and listsRefusedLines show with their numbers.
    QCOMPARE(counts, (CsvImportCounts{3, 0, 0, 0}));

    const StoredRows expected = storedRows(original.path());
    // Without this check, two empty registers would compare as equal below and the test would pass
    // with nothing carried over.
    QCOMPARE(expected.size(), 3);
    QCOMPARE(storedRows(copy.path()), expected);
    // And the export of the copy is the same file.
    const QString again = QDir(copy.folder()).filePath(QStringLiteral("again.csv"));
    exportRegister(copy.path(), again);
    QCOMPARE(readAll(again), readAll(csv));
}

void TestCsvImport::readsEitherEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CsvImportPlan::Encoding>("encoding");
    const QByteArray head = "\"AUCTIONID\",\"TITLE\"\r\n";
    // The same title in code page 932 as the UTF-8 cases spell out in characters. The test body
    // expects one stored title from all cases, so a wrong choice of encoding shows in the text as
    // well as in the plan.
    const QByteArray cp932 = "\"k1\",\"\x8C\xC0\x92\xE8\x81\x60\x87\x40\xFB\xFC\xB1\"\r\n";
    QTest::newRow("code page 932") << head + cp932 << CsvImportPlan::Encoding::CodePage932;
    // The mark must not stay in the text: the first name is quoted, and with three bytes before it
    // the quote would no longer stand at the start of its field.
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + head + "\"k1\",\"限定～①髙ｱ\"\r\n"
                                    << CsvImportPlan::Encoding::Utf8WithBom;
    QTest::newRow("UTF-8") << head + "\"k1\",\"限定～①髙ｱ\"\r\n" << CsvImportPlan::Encoding::Utf8;
    // A byte-order mark that a tool put before code page 932 text: the text decides.
    QTest::newRow("BOM before code page 932")
        << "\xEF\xBB\xBF" + head + cp932 << CsvImportPlan::Encoding::CodePage932;
    // The decision is the whole file's: a first line that is valid UTF-8 does not make the
    // later code page 932 text UTF-8, however long the ASCII start.
    QByteArray asciiStart = head;
    // About 50 kB of plain ASCII, which reads the same in both encodings, so nothing before the
    // last line can settle the question.
    for (int i = 0; i < 3000; ++i)
        asciiStart += "\"a" + QByteArray::number(i) + "\",\"plain\"\r\n";
    QTest::newRow("code page 932 after a long ASCII start")
        << asciiStart + cp932 << CsvImportPlan::Encoding::CodePage932;
}

void TestCsvImport::readsEitherEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(CsvImportPlan::Encoding, encoding);
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, bytes);
    CsvImportPlan plan;
    importAll(csv, db.path(), &plan);
    QCOMPARE(plan.encoding, encoding);
    QCOMPARE(db.row(QStringLiteral("k1"))->at(1), std::optional(QStringLiteral("限定～①髙ｱ")));
}

void TestCsvImport::matchesColumnsByName() {
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    // Any order, a name as a spreadsheet may have retyped it, two unknown columns and a repeat.
    writeFile(csv, header({"TITLE", "MEMO", " endtime ", "AUCTIONID", "TITLE", "PRICE"}) +
                       "時計,メモ,2015/01/09 22:30,w1,二度目,1200\r\n");
    const CsvImportPlan plan = readPlan(csv, db.path());
    QCOMPARE(plan.unknownColumns, (QStringList{"MEMO", "TITLE"}));
    QCOMPARE(plan.missingColumns.size(), DbMNG::CULUM_MAX_NUM - 4);
    QVERIFY(plan.missingColumns.contains(QStringLiteral("DESCRIPTION")));
    CsvImportCounts counts;
    QVERIFY(CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, nullptr, counts).isDone());

    // Every position starts as none and only the four matched ones are filled. Columns the file
    // lacks must therefore be stored as none, not as empty text.
    QList<std::optional<QString>> expected(DbMNG::CULUM_MAX_NUM);
    expected[0] = QStringLiteral("w1");
    expected[1] = QStringLiteral("時計");
    expected[3] = QStringLiteral("1200");
    expected[11] = QStringLiteral("2015/01/09 22:30");
    QCOMPARE(db.row(QStringLiteral("w1")), std::optional(expected));
}

void TestCsvImport::listsRefusedLines() {
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    // The quoted break in r1 shifts all later records by one line, so the lines reported must be
    // lines of the file and not record numbers. Each bad line has its own reason: no ID, three
    // fields under two names, a stray quote, and text after a closing quote. The good r4 among
    // them shows that reading goes on after a refusal.
    writeFile(csv, header({"AUCTIONID", "OTHER"}) + "r1,\"two\nlines\"\r\n" // lines 2-3
                                                    ",no id\r\n"            // 4
                                                    "r2,a,b\r\n"            // 5
                                                    "r3,x\"y\r\n"           // 6
                                                    "r4,fine\r\n"           // 7
                                                    "r5,\"a\"b\r\n");       // 8
    CsvImportPlan plan;
    const CsvImportCounts counts = importAll(csv, db.path(), &plan);
    QList<int> lines;
    for (const CsvRefusedLine& r : plan.refused)
        lines << r.line;
    QCOMPARE(lines, (QList<int>{4, 5, 6, 8}));
    QCOMPARE(plan.refusedCount, 4);
    QCOMPARE(plan.refused.at(0).reason, QStringLiteral("オークションIDが空です"));
    QCOMPARE(plan.refused.at(1).reason, QStringLiteral("項目の数が見出しと違います（3項目、見出しは2項目）"));
    QCOMPARE(plan.rows, 2);
    QCOMPARE(counts, (CsvImportCounts{2, 0, 0, 4}));
    QCOMPARE(db.rowCount(), 2);
    QCOMPARE(db.row("r1")->at(16), std::optional(QStringLiteral("two\nlines"))); // OTHER
    QVERIFY(db.row("r4"));
}

void TestCsvImport::listsTheFirstOnly() {
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    // 5000 unknown columns, 300 lines without an ID, 100 rows with a rewritten amount.
    QByteArray bytes = "AUCTIONID,PRICE";
    for (int c = 0; c < 5000; ++c)
        bytes += ",X" + QByteArray::number(c);
    bytes += "\r\n";
    // With these 5000 commas each line has 5002 fields, as many as the header, so the first 300
    // lines are refused for their empty ID and not for their number of fields.
    const QByteArray rest = QByteArray(5000, ',') + "\r\n";
    for (int i = 0; i < 300; ++i)
        bytes += "," + QByteArray::number(i) + rest;
    for (int i = 0; i < 100; ++i)
        bytes += "u" + QByteArray::number(i) + ",\"1,000\"" + rest;
    writeFile(csv, bytes);
    CsvImportPlan plan;
    QVERIFY(CsvImport::read(csv, db.path(), nullptr, plan).isDone());
    QCOMPARE(plan.unknownColumnCount, 5000);
    QCOMPARE(plan.unknownColumns.size(), CsvImportPlan::kListed);
    QCOMPARE(plan.unknownColumns.last(), QStringLiteral("X19"));
    QCOMPARE(plan.refusedCount, 300);
    QCOMPARE(plan.refused.size(), CsvImportPlan::kListed);
    QCOMPARE(plan.refused.last().line, 21);
    QCOMPARE(plan.unusualRows, 100);
    QCOMPARE(plan.unusual.size(), CsvImportPlan::kListed);
    QCOMPARE(plan.unusual.first(), (CsvUnusualValue{302, QStringLiteral("PRICE"), QStringLiteral("1,000")}));
}

void TestCsvImport::findsRewrittenTimesAndAmounts_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("unusual");
    // The form taken as usual has a four-digit year, two digits for month, day, hour and minute,
    // and no seconds. The cases after it each depart from that in one way a spreadsheet may bring
    // about.
    QTest::newRow("time as written") << "ENDTIME"
                                     << "2023/05/14 00:00" << false;
    QTest::newRow("time, American") << "ENDTIME"
                                    << "05/14/2023 12:00 AM" << true;
    QTest::newRow("time, one-digit month") << "STARTTIME"
                                           << "2023/5/14 0:00" << true;
    QTest::newRow("time with seconds") << "STARTTIME"
                                       << "2023/05/14 00:00:00" << true;
    QTest::newRow("amount as written") << "PRICE"
                                       << "1000" << false;
    QTest::newRow("negative amount") << "TAX"
                                     << "-50" << false;
    QTest::newRow("thousands separator") << "TOTALPRICE"
                                         << "1,000" << true;
    QTest::newRow("full-width digits") << "SEND"
                                       << "１０００" << true;
    QTest::newRow("currency sign") << "BIDORBUY"
                                   << "¥1000" << true;
    QTest::newRow("decimals") << "INITPRICE"
                              << "1000.00" << true;
    QTest::newRow("bids") << "BIDS"
                          << "12件" << true;
    // The same value as in the thousands separator case, in a text column: the check goes by the
    // column, not by how the value looks.
    QTest::newRow("text column untouched") << "TITLE"
                                           << "1,000" << false;
}

void TestCsvImport::findsRewrittenTimesAndAmounts() {
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, unusual);
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, "AUCTIONID," + column.toUtf8() + "\r\nk1,\"" + value.toUtf8() + "\"\r\n");
    CsvImportPlan plan;
    const CsvImportCounts counts = importAll(csv, db.path(), &plan);
    QCOMPARE(plan.unusualRows, unusual ? 1 : 0);
    if (unusual)
        QCOMPARE(plan.unusual, (QList<CsvUnusualValue>{{2, column, value}}));
    // Going on stores it as it is.
    QCOMPARE(counts.added, 1);
    // The value is looked up through the column's index in DbMNG::columnNames, so the cases need
    // only give names.
    QCOMPARE(db.row("k1")->at(DbMNG::columnNames().indexOf(column)), std::optional(value));
}

void TestCsvImport::refusesAFileChangedBeforeTheWrite() {
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, header({"AUCTIONID", "TITLE"}) + "k1,a\r\n");
    CsvImportPlan plan;
    QVERIFY(CsvImport::read(csv, db.path(), nullptr, plan).isDone());
    // The new content is a valid file that still begins with the row already read. It must be
    // refused all the same, because the plan and its counts describe the earlier content, and not
    // even k1 may be stored.
    writeFile(csv, header({"AUCTIONID", "TITLE"}) + "k1,a\r\nk2,b\r\n");
    CsvImportCounts counts;
    const WorkResult r = CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, nullptr, counts);
    QVERIFY(r.isError());
    QCOMPARE(r.message,
             QStringLiteral("CSVファイルが読み込んだ後に変わりました。もう一度取り込んでください。"));
    QCOMPARE(db.rowCount(), 0);
}

void TestCsvImport::duplicateIds_data() {
    QTest::addColumn<CsvImport::Duplicates>("answer");
    QTest::addColumn<CsvImportCounts>("counts");
    QTest::addColumn<QString>("storedTitleOfD1");
    QTest::addColumn<QString>("titleOfN1");
    // The three rows of the file are d1, n1 and n1 again. Skipping adds the first n1 and passes
    // over d1 and the second n1: 1, 0, 2, 0. Replacing adds n1 once, then replaces d1 and the n1
    // just added: 1, 2, 0, 0. An ID repeated in the file is thus treated like one already stored,
    // and the order of the lines decides which title stays.
    QTest::newRow("skip") << CsvImport::Duplicates::Skip << CsvImportCounts{1, 0, 2, 0}
                          << QStringLiteral("元") << QStringLiteral("一度目");
    QTest::newRow("replace") << CsvImport::Duplicates::Replace << CsvImportCounts{1, 2, 0, 0}
                             << QStringLiteral("新") << QStringLiteral("二度目");
}

void TestCsvImport::duplicateIds() {
    QFETCH(CsvImport::Duplicates, answer);
    QFETCH(CsvImportCounts, counts);
    QFETCH(QString, storedTitleOfD1);
    QFETCH(QString, titleOfN1);
    TempDatabase db;
    db.createTable();
    db.insertRow({"d1", "元", "seller"});
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    // d1 is stored already; n1 comes twice in the file.
    writeFile(csv, header({"AUCTIONID", "TITLE"}) + "d1,新\r\nn1,一度目\r\nn1,二度目\r\n");
    const CsvImportPlan plan = readPlan(csv, db.path());
    // Known after the read alone, before anything is stored: d1 against the register and the
    // second n1 against the first.
    QCOMPARE(plan.duplicates, 2);

    CsvImportCounts got;
    QVERIFY(CsvImport::write(db.path(), plan, answer, nullptr, got).isDone());
    QCOMPARE(got, counts);
    QCOMPARE(db.rowCount(), 2);
    QCOMPARE(db.row("d1")->at(1), std::optional(storedTitleOfD1));
    QCOMPARE(db.row("n1")->at(1), std::optional(titleOfN1));
    // A replaced row is replaced whole: what the file lacks is none.
    QCOMPARE(db.row("d1")->at(2).has_value(), answer == CsvImport::Duplicates::Skip);
}

void TestCsvImport::failedWriteLeavesTheRegister() {
    TempDatabase db;
    fillFixture(db);
    const StoredRows before = storedRows(db.path());
    // The library refuses one row in the middle of the file, as a write error would.
    db.exec(QStringLiteral("create trigger refuse before insert on GAVELO when new.AUCTIONID = 'bad' "
                           "begin select raise(abort, 'refused by the test'); end"));
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, header({"AUCTIONID", "TITLE"}) + "n1,a\r\nx100,b\r\nbad,c\r\nn2,d\r\n");
    const CsvImportPlan plan = readPlan(csv, db.path());
    // Starts with numbers no result would give, so the comparison with empty counts shows that a
    // failed write resets them.
    CsvImportCounts counts{9, 9, 9, 9};
    const WorkResult r = CsvImport::write(db.path(), plan, CsvImport::Duplicates::Replace, nullptr, counts);
    QVERIFY(r.isError());
    QVERIFY2(r.message.contains(QStringLiteral("refused by the test")), qPrintable(r.message));
    QCOMPARE(counts, CsvImportCounts{});
    QCOMPARE(storedRows(db.path()), before);
}

void TestCsvImport::cancelledWriteLeavesTheRegister() {
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    QByteArray bytes = header({"AUCTIONID"});
    for (int i = 0; i < 5000; ++i)
        bytes += "c" + QByteArray::number(i) + "\r\n";
    writeFile(csv, bytes);
    TestWorkerContext reading;
    CsvImportPlan plan;
    QVERIFY(CsvImport::read(csv, db.path(), &reading, plan).isDone());
    QCOMPARE(plan.rows, 5000);
    // The reading's reports stay within 1000 although the file has 5000 rows, so they don't count
    // rows. The writing's reports do, and the cancelling below relies on that.
    QVERIFY(!reading.reports.isEmpty() && reading.reports.last() <= 1000);

    TestWorkerContext writing;
    // Stops well after the first report at 500, when rows have already gone in, so an empty
    // register afterwards means that they were taken back.
    writing.cancelWhen = [](int rows) { return rows >= 2000; };
    CsvImportCounts counts;
    QVERIFY(CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, &writing, counts).isCancelled());
    QCOMPARE(writing.reports.first(), 500);
    QCOMPARE(db.rowCount(), 0);
}

void TestCsvImport::manyRowsKeepTheSchema_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("imported") << QStringLiteral("done");
    QTest::newRow("refused late") << QStringLiteral("error");
    QTest::newRow("cancelled late") << QStringLiteral("cancelled");
}

// More rows than the register holds go in with its own indexes set aside; whatever the end,
// the register keeps every index as it stored it, one of its user's own among them.
void TestCsvImport::manyRowsKeepTheSchema() {
    QFETCH(QString, ending);
    TempDatabase db;
    db.createTable();
    db.insertSyntheticRows(3);
    // The name holds spaces and quotes and one column is sorted downwards. Setting the index aside
    // and making it again has to keep all of this, or the schema comparison fails.
    db.exec(QStringLiteral("create index \"their \"\"own\"\" index\" on GAVELO(NAME, TEL DESC)"));
    db.exec(QStringLiteral("create trigger refuse before insert on GAVELO when new.AUCTIONID = 'bad' "
                           "begin select raise(abort, 'refused by the test'); end"));
    // Taken after the index and the trigger are made, so both are part of what must be found
    // again.
    const QStringList schema = db.schemaStatements();
    const StoredRows before = storedRows(db.path());
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    QByteArray bytes = header({"AUCTIONID", "TITLE", "NAME"});
    for (int i = 0; i < 3000; ++i)
        bytes += "m" + QByteArray::number(i) + ",t" + QByteArray::number(i % 97) + ",n\r\n";
    // The bad row is the last one, after 3000 good ones, so the failure comes as late as it can.
    // The trigger exists for the other endings too but does not fire there.
    if (ending == QLatin1String("error"))
        bytes += "bad,x,y\r\n";
    writeFile(csv, bytes);
    const CsvImportPlan plan = readPlan(csv, db.path());
    TestWorkerContext ctx;
    if (ending == QLatin1String("cancelled"))
        ctx.cancelWhen = [](int rows) { return rows >= 3000; };
    CsvImportCounts counts;
    const WorkResult r = CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, &ctx, counts);
    // Compared before the endings part ways, so it holds for an import that is done, refused or
    // cancelled.
    QCOMPARE(db.schemaStatements(), schema);
    if (ending == QLatin1String("done")) {
        QVERIFY2(r.isDone(), qPrintable(r.message));
        QCOMPARE(db.rowCount(), 3003);
        // The remade indexes hold every row, as the library's check compares them.
        QCOMPARE(integrityCheck(db.path()), QByteArray("ok"));
    } else {
        QVERIFY(ending == QLatin1String("error") ? r.isError() : r.isCancelled());
        QCOMPARE(storedRows(db.path()), before);
    }
}

void TestCsvImport::unreadableFilesFail_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("1行目に列の名前がありません。");
    QTest::newRow("no auction ID column")
        << QByteArray("TITLE,PRICE\r\na,1\r\n") << QStringLiteral("1行目にAUCTIONIDの列がありません。");
    // A quote left open on line 3 swallows the lines after it; nothing of the file is taken.
    QTest::newRow("quote left open") << QByteArray(
                                            "AUCTIONID,TITLE\r\nk1,a\r\nk2,\"b\r\nk3,c\r\nk4,\"d\"\r\n")
                                     << QStringLiteral("3行目で始まる項目の引用符が閉じられていません。");
    // A file saved as UTF-16 is full of NUL bytes.
    QTest::newRow("NUL byte") << QByteArrayLiteral("AUCTIONID,TITLE\r\nk1,a\r\nk2,\"b\r\nc\0\"\r\n")
                              << QStringLiteral("3行目で始まる項目にNUL文字（0x00）があります。");
    // Valid in neither encoding: the line named is the first bad one of the encoding that reads
    // further.
    const auto neither = [](int line) {
        return QStringLiteral("ファイルの文字コードがShift_JISでもUTF-8でもありません（%1行目に読めない文字が"
                              "あります）。\nShift_JISかUTF-8で保存し直してから取り込んでください。")
            .arg(line);
    };
    const QByteArray encodingHead = "AUCTIONID,TITLE\r\n";
    // Meant as code page 932 (line 2 is no UTF-8), with a lead byte before a space on line 4.
    QTest::newRow("code page 932 with a broken pair")
        << encodingHead + "k1,\x8C\xC0\x92\xE8\r\nk2,\"two\r\nlines\"\r\nk3,\x81 x\r\n"
        << neither(5);
    // Meant as UTF-8 (the half-width katakana on line 2 is no code page 932 pair), with an
    // overlong sequence on line 4.
    QTest::newRow("UTF-8 with a bad sequence") << encodingHead + "k1,ｱ\r\nk2,b\r\nk3,\xC0\xAF\r\n"
                                               << neither(4);
    // With a byte-order mark the same.
    QTest::newRow("UTF-8 with BOM and a bad sequence")
        << "\xEF\xBB\xBF" + encodingHead + "k1,ｱ\r\nk3,\xC0\xAF\r\n"
        << neither(3);
    // Past the first pieces the file is read in, the lines still counted right.
    QByteArray longStart = encodingHead;
    for (int i = 0; i < 40000; ++i)
        longStart += "a" + QByteArray::number(i) + ",\"two\r\nlines of plain text, some more of it\"\r\n";
    QTest::newRow("bad byte after megabytes") << longStart + "k1,\x81 x\r\n" << neither(80002);
    // Saved as UTF-16 (or UTF-32), with a byte-order mark or without: said so, not taken for a
    // file without column names.
    const QString wide = QStringLiteral("このCSVファイルの文字コード（UTF-16など）には対応していません。\n"
                                        "Shift_JISかUTF-8で保存し直してから取り込んでください。");
    // Writes each 16-bit unit as two bytes, low byte first or high byte first. The letter A
    // becomes 41 00 or 00 41, so ASCII text is half NUL bytes. The casts to char keep only the low
    // eight bits.
    const auto utf16 = [](const QString& text, bool bigEndian) {
        QByteArray out;
        for (const QChar c : text) {
            out.append(char(bigEndian ? c.unicode() >> 8 : c.unicode()));
            out.append(char(bigEndian ? c.unicode() : c.unicode() >> 8));
        }
        return out;
    };
    const QString wideText = QStringLiteral("AUCTIONID,TITLE\r\nk1,限定\r\n");
    QTest::newRow("UTF-16 LE with BOM") << "\xFF\xFE" + utf16(wideText, false) << wide;
    QTest::newRow("UTF-16 BE with BOM") << "\xFE\xFF" + utf16(wideText, true) << wide;
    QTest::newRow("UTF-16 LE without BOM") << utf16(wideText, false) << wide;
    QTest::newRow("UTF-16 BE without BOM") << utf16(wideText, true) << wide;
    // A line longer than any record, as one field or as a quoted field over many lines: refused
    // at the line it starts on, without holding all of it.
    const QString tooLong = QStringLiteral("%1行目で始まる行が長すぎます（1行は32 MBまで）。"
                                           "CSVファイルが壊れていないか確かめてください。");
    // 40 << 20 bytes are 40 MB, above the limit of 32 MB that the message names. The good k3 after
    // it must not save the file.
    QTest::newRow("one field of 40 MB")
        << encodingHead + "k1,a\r\nk2," + QByteArray(40 << 20, 'x') + "\r\nk3,c\r\n"
        << tooLong.arg(3);
    // The repeated text is 16 bytes and 3 << 20 copies make 48 MB. No single line is long, so the
    // limit has to count the whole quoted record, and the line named is 2, where it starts.
    QTest::newRow("a quoted field over many lines")
        << encodingHead + "k1,\"" + QByteArray("a line of text\r\n").repeated(3 << 20) + "\"\r\n"
        << tooLong.arg(2);
    QTest::newRow("a header of 40 MB") << "AUCTIONID," + QByteArray(40 << 20, 'x') + "\r\n" << tooLong.arg(1);
}

void TestCsvImport::unreadableFilesFail() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, bytes);
    CsvImportPlan plan;
    const WorkResult r = CsvImport::read(csv, db.path(), nullptr, plan);
    QVERIFY(r.isError());
    QCOMPARE(r.message, message);
    // A path where no file exists must fail too, rather than be read as an empty file with nothing
    // to import.
    QVERIFY(CsvImport::read(csv + "-missing", db.path(), nullptr, plan).isError());
}

// Makes a main without a GUI application, so the test runs where there is no display. Because the
// class with Q_OBJECT is declared in a source file and not in a header, its generated moc code has
// to be included after it.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
