#include "CsvExport.h"
#include "CsvImport.h"
#include "CsvReader.h"
#include "DbMNG.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "TestWorkerContext.h"

#include <QDir>
#include <QFile>
#include <QtTest>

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
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i)
        full << QStringLiteral("値%1").arg(i);
    full[0] = QStringLiteral("x100");
    full[1] = QStringLiteral("限定\"品\", 箱付き");
    full[16] = QStringLiteral("一行目\r\n二行目\n三行目");
    full[18] = QStringLiteral("<p class=\"a\">～①髙－</p>") + QString(5000, QLatin1Char('x'));
    db.insertRow(full);
    db.insertRow({QStringLiteral("a200"), QStringLiteral("ﾊﾝｶｸ"), QString(), QStringLiteral("1200")});
    db.insertRow({QStringLiteral("0200"), QStringLiteral("\"")});
}

CsvImportPlan readPlan(const QString& csvPath, const QString& dbPath) {
    CsvImportPlan plan;
    const WorkResult r = CsvImport::read(csvPath, dbPath, nullptr, plan);
    if (!r.isDone())
        qWarning("%s", qPrintable(r.message));
    return plan;
}

QByteArray header(const QStringList& names) {
    return names.join(QLatin1Char(',')).toUtf8() + "\r\n";
}
} // namespace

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
    void duplicateIds_data();
    void duplicateIds();
    void failedWriteLeavesTheRegister();
    void cancelledWriteLeavesTheRegister();
    void unreadableFilesFail_data();
    void unreadableFilesFail();
};

void TestCsvImport::splitsRecords_data() {
    QTest::addColumn<QString>("text");
    // Each record as its line, its fields joined by "|", and its error if any, joined by " / ".
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted and plain")
        << QStringLiteral("a,\"b\",,\"\"\r\nc\n") << QStringLiteral("1:a|b|| / 2:c");
    QTest::newRow("doubled quotes") << QStringLiteral("\"x\"\"y\"\"\",\"\"\"\"")
                                    << QStringLiteral("1:x\"y\"|\"");
    QTest::newRow("breaks inside quotes count as lines")
        << QStringLiteral("\"a\r\nb\nc\",d\r\ne") << QStringLiteral("1:a\r\nb\nc|d / 4:e");
    QTest::newRow("blank lines are passed over")
        << QStringLiteral("a\r\n\r\n\nb\r\n") << QStringLiteral("1:a / 4:b");
    QTest::newRow("lone CR ends a line") << QStringLiteral("a\rb") << QStringLiteral("1:a / 2:b");
    QTest::newRow("trailing comma") << QStringLiteral("a,") << QStringLiteral("1:a|");
    QTest::newRow("stray quote, reading goes on")
        << QStringLiteral("ab\"c,d\r\ne")
        << QStringLiteral("1:!引用符で囲まれていない項目に引用符があります / 2:e");
    QTest::newRow("text after the closing quote")
        << QStringLiteral("\"a\"b,c\nd") << QStringLiteral("1:!閉じた引用符の後に文字があります / 2:d");
    QTest::newRow("quote left open") << QStringLiteral("a\n\"b,c\nd")
                                     << QStringLiteral("1:a / 2:!引用符が閉じられていません");
}

void TestCsvImport::splitsRecords() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    CsvReader reader(text);
    CsvRecord record;
    QStringList got;
    while (reader.next(record))
        got << QString::number(record.line) + u':' +
                   (record.isMalformed() ? u'!' + record.error : record.fields.join(u'|'));
    QCOMPARE(got.join(QStringLiteral(" / ")), expected);
}

void TestCsvImport::roundTripsTheExport() {
    TempDatabase original;
    fillFixture(original);
    const QString csv = QDir(original.folder()).filePath(QStringLiteral("out.csv"));
    exportRegister(original.path(), csv);

    // Into a register that has no table yet, as a file newly made.
    TempDatabase copy;
    copy.exec(QStringLiteral("pragma user_version = 0"));
    CsvImportPlan plan;
    QVERIFY(CsvImport::read(csv, copy.path(), nullptr, plan).isDone());
    QCOMPARE(plan.encoding, CsvImportPlan::Encoding::CodePage932);
    QVERIFY(plan.refused.isEmpty());
    QVERIFY(plan.unknownColumns.isEmpty() && plan.missingColumns.isEmpty());
    CsvImportCounts counts;
    QVERIFY(CsvImport::write(copy.path(), plan, CsvImport::Duplicates::Skip, nullptr, counts).isDone());
    QCOMPARE(counts, (CsvImportCounts{3, 0, 0, 0}));

    const StoredRows expected = storedRows(original.path());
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
    QTest::newRow("code page 932") << head + "\"k1\",\"\x8C\xC0\x92\xE8\x81\x60\x87\x40\xFB\xFC\xB1\"\r\n"
                                   << CsvImportPlan::Encoding::CodePage932;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + head + "\"k1\",\"限定～①髙ｱ\"\r\n"
                                    << CsvImportPlan::Encoding::Utf8WithBom;
    QTest::newRow("UTF-8") << head + "\"k1\",\"限定～①髙ｱ\"\r\n" << CsvImportPlan::Encoding::Utf8;
}

void TestCsvImport::readsEitherEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(CsvImportPlan::Encoding, encoding);
    TempDatabase db;
    db.createTable();
    const QString csv = QDir(db.folder()).filePath(QStringLiteral("in.csv"));
    writeFile(csv, bytes);
    const CsvImportPlan plan = readPlan(csv, db.path());
    QCOMPARE(plan.encoding, encoding);
    QCOMPARE(plan.rows.size(), size_t(1));
    QCOMPARE(plan.rows[0].getItem(0), QStringLiteral("k1"));
    QCOMPARE(plan.rows[0].getItem(1), QStringLiteral("限定～①髙ｱ"));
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
    writeFile(csv, header({"AUCTIONID", "OTHER"}) + "r1,\"two\nlines\"\r\n" // lines 2-3
                                                    ",no id\r\n"            // 4
                                                    "r2,a,b\r\n"            // 5
                                                    "r3,x\"y\r\n"           // 6
                                                    "r4,fine\r\n"           // 7
                                                    "r5,\"open\r\n");       // 8
    const CsvImportPlan plan = readPlan(csv, db.path());
    QList<int> lines;
    for (const CsvRefusedLine& r : plan.refused)
        lines << r.line;
    QCOMPARE(lines, (QList<int>{4, 5, 6, 8}));
    QCOMPARE(plan.refused.at(0).reason, QStringLiteral("オークションIDが空です"));
    QCOMPARE(plan.refused.at(1).reason, QStringLiteral("項目の数が見出しと違います（3項目、見出しは2項目）"));
    QCOMPARE(plan.rows.size(), size_t(2));
    QCOMPARE(plan.rows[0].getItem(16), QStringLiteral("two\nlines")); // OTHER
    QCOMPARE(plan.rows[1].getItem(0), QStringLiteral("r4"));

    CsvImportCounts counts;
    QVERIFY(CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, nullptr, counts).isDone());
    QCOMPARE(counts, (CsvImportCounts{2, 0, 0, 4}));
    QCOMPARE(db.rowCount(), 2);
}

void TestCsvImport::duplicateIds_data() {
    QTest::addColumn<CsvImport::Duplicates>("answer");
    QTest::addColumn<CsvImportCounts>("counts");
    QTest::addColumn<QString>("storedTitleOfD1");
    QTest::addColumn<QString>("titleOfN1");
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
    QCOMPARE(plan.rows.size(), size_t(5000));
    QVERIFY(!reading.reports.isEmpty() && reading.reports.last() <= 1000);

    TestWorkerContext writing;
    writing.cancelWhen = [](int rows) { return rows >= 2000; };
    CsvImportCounts counts;
    QVERIFY(CsvImport::write(db.path(), plan, CsvImport::Duplicates::Skip, &writing, counts).isCancelled());
    QCOMPARE(writing.reports.first(), 500);
    QCOMPARE(db.rowCount(), 0);
}

void TestCsvImport::unreadableFilesFail_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("1行目に列の名前がありません。");
    QTest::newRow("no auction ID column")
        << QByteArray("TITLE,PRICE\r\na,1\r\n") << QStringLiteral("1行目にAUCTIONIDの列がありません。");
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
    QVERIFY(CsvImport::read(csv + "-missing", db.path(), nullptr, plan).isError());
}

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
