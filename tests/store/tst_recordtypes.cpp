/*
 * Checks how a record tells a missing value from an empty one, how a result row keeps its UTF-8
 * texts with and without an arena, and how paths and addresses are cut. Qt Test calls the private
 * slots; where a slot has a partner ending in _data, the partner first fills a table, and the slot
 * then runs once per table line, fetching the columns by name.
 */
#include "platform/Work.h"
#include "store/DBRecord.h"
#include "store/Gavelord.h"
#include "store/RowArena.h"

#include <QtTest>

// The record, the result row and the image folder's path functions.
class TestRecordTypes : public QObject {
    Q_OBJECT
private slots:
    void newRecordIsAllNone();
    void rowEntries();
    void arenaRows_data();
    void arenaRows();
    void fileDir_data();
    void fileDir();
    void urlName_data();
    void urlName();
};

void TestRecordTypes::newRecordIsAllNone() {
    const Gavelord g;
    for (const OptText& v :
         {g.getAuctionID(), g.getTitle(), g.getId(), g.getLocation(), g.getInitprice(), g.getPrice(),
          g.getBids(), g.getStarttime(), g.getEndtime(), g.getBidorbuy(), g.getDescription(),
          g.getOrg_postNum(), g.getOrg_addres(), g.getOrg_name(), g.getOrg_tel(), g.getOrg_other(),
          g.getOrg_tax(), g.getOrg_send(), g.getOrg_totalPrice()})
        QVERIFY(!v.has_value());
    QVERIFY(!g.getImageList().has_value());

    Gavelord h;
    h.setOrg_other(QString());
    QVERIFY(h.getOrg_other().has_value()); // the empty text is not none
}

void TestRecordTypes::rowEntries() {
    // Texts and lengths run in parallel. A null pointer with length 0 stands for a missing value,
    // and lengths count UTF-8 bytes, not characters: the three kanji take 9.
    const char* texts[] = {"abc", nullptr, "日本語"};
    const int lengths[] = {3, 0, int(qstrlen("日本語"))};
    DBRecord row = DBRecord::fromUtf8(3, texts, lengths, 7);
    QCOMPARE(row.size(), 3);
    QCOMPARE(row.getItem(0), QStringLiteral("abc"));
    QCOMPARE(row.getItem(1), QString());
    QCOMPARE(row.getItem(2), QStringLiteral("日本語"));

    // Entry 1 goes from missing to a text and entry 0 from a text to a null string, so entry 2
    // shows whether changing its neighbours disturbs it.
    row.setItems(1, QStringLiteral("中"));
    row.setItems(0, QString());
    QCOMPARE(row.getItem(0), QString());
    QCOMPARE(row.getItem(1), QStringLiteral("中"));
    QCOMPARE(row.getItem(2), QStringLiteral("日本語"));
    QCOMPARE(row.rowId(), std::optional<std::int64_t>(7)); // kept when entries change

    // With 22 entries the last index is 21. No row ID was given, so rowId() is none rather than 0.
    DBRecord fresh(22);
    QCOMPARE(fresh.size(), 22);
    QCOMPARE(fresh.getItem(21), QString());
    QCOMPARE(fresh.rowId(), std::nullopt);
}

void TestRecordTypes::arenaRows_data() {
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("textBytes");
    QTest::newRow("small rows over several blocks") << 3000 << 100;
    QTest::newRow("rows larger than the first block") << 5 << int(RowArena::kFirstBlockBytes) + 7;
    QTest::newRow("a row larger than the largest block") << 2 << int(RowArena::kLargestBlockBytes) + 3;
}

// Rows read into a result's arena keep their texts wherever the blocks end; a copy of one has
// storage of its own and outlives the arena.
void TestRecordTypes::arenaRows() {
    QFETCH(int, rowCount);
    QFETCH(int, textBytes);
    // Builds the text of row r afresh, so nothing has to be kept for the comparison. The number in
    // front makes the texts differ even where the letter repeats: row 27 starts with 27 and goes
    // on in b, as row 1 does.
    const auto textOf = [&](int r) {
        QByteArray text(textBytes, char('a' + r % 26));
        text.prepend(QByteArray::number(r));
        return text;
    };

    std::vector<DBRecord> copies;
    {
        RowArena arena;
        // Declared after the arena, so the rows are destroyed before the storage they point into.
        std::vector<DBRecord> rows;
        for (int r = 0; r < rowCount; ++r) {
            // This buffer lives for one pass of the loop only, so the checks further down succeed
            // only if the row's bytes were put into the arena.
            const QByteArray text = textOf(r);
            const char* texts[] = {text.constData(), nullptr, "末尾"};
            const int lengths[] = {int(text.size()), 0, int(qstrlen("末尾"))};
            rows.push_back(DBRecord::fromUtf8(arena, 3, texts, lengths, r));
        }
        // A lower bound: the number in front of each text and the third entry come on top of
        // textBytes.
        QVERIFY(arena.bytesHeld() >= size_t(rowCount) * size_t(textBytes));
        for (int r = 0; r < rowCount; ++r) {
            QCOMPARE(rows[size_t(r)].utf8View(0), QByteArrayView(textOf(r)));
            QCOMPARE(rows[size_t(r)].getItem(1), QString());
            QCOMPARE(rows[size_t(r)].getItem(2), QStringLiteral("末尾"));
            QCOMPARE(rows[size_t(r)].rowId(), std::optional<std::int64_t>(r));
        }
        copies.push_back(rows.front());
        copies.push_back(rows.back());
        // Copy assignment is tried as well as the copy construction above, as each has to give the
        // record storage of its own.
        DBRecord assigned;
        assigned = rows.back();
        copies.push_back(std::move(assigned));
    }
    QCOMPARE(copies[0].utf8View(0), QByteArrayView(textOf(0)));
    QCOMPARE(copies[1].utf8View(0), QByteArrayView(textOf(rowCount - 1)));
    QCOMPARE(copies[2].getItem(2), QStringLiteral("末尾"));
    QCOMPARE(copies[2].rowId(), std::optional<std::int64_t>(rowCount - 1));
}

void TestRecordTypes::fileDir_data() {
    QTest::addColumn<OptText>("path");
    QTest::addColumn<OptText>("dir");
    QTest::newRow("windows path") << OptText("C:\\data\\2015.gvb") << OptText("C:\\data\\2015");
    QTest::newRow("posix path") << OptText("/home/u/2015.gvb") << OptText("/home/u/2015");
    QTest::newRow("no dot") << OptText("/home/u/register") << OptText();
    // The cut is made at the last dot of the whole path, even when that dot belongs to a folder
    // name.
    QTest::newRow("dot in folder only") << OptText("/home/u.v/register") << OptText("/home/u");
    QTest::newRow("empty") << OptText(QString()) << OptText();
    QTest::newRow("none") << OptText() << OptText();
}

void TestRecordTypes::fileDir() {
    QFETCH(OptText, path);
    QFETCH(OptText, dir);
    QCOMPARE(Work::getFileDir(path), dir);
}

void TestRecordTypes::urlName_data() {
    QTest::addColumn<OptText>("address");
    QTest::addColumn<OptText>("name");
    QTest::newRow("image") << OptText("http://img.example/photos/item1.jpg") << OptText("item1.jpg");
    // An address with a slash has a name, here an empty one; without a slash there is none at all.
    QTest::newRow("ends in slash") << OptText("http://img.example/photos/") << OptText(QString(""));
    QTest::newRow("no slash") << OptText("item1.jpg") << OptText();
    QTest::newRow("empty") << OptText(QString()) << OptText();
    QTest::newRow("none") << OptText() << OptText();
}

void TestRecordTypes::urlName() {
    QFETCH(OptText, address);
    QFETCH(OptText, name);
    QCOMPARE(Work::getUrlName(address), name);
}

QTEST_GUILESS_MAIN(TestRecordTypes)
#include "tst_recordtypes.moc"
