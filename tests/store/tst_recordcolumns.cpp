#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"
#include "support/TempDatabase.h"

#include <QtTest>

namespace {

// A value that names its column: where it is found tells which column the field went to.
QString valueFor(const char* column) {
    return QString::fromLatin1(column) + QStringLiteral("の値");
}

// Every field set, each by its own setter, to the value of the column that stores it.
Gavelord everyField() {
    Gavelord g;
    g.setAuctionID(valueFor("AUCTIONID"));
    g.setTitle(valueFor("TITLE"));
    g.setId(valueFor("ID"));
    g.setPrice(valueFor("PRICE"));
    g.setOrg_tax(valueFor("TAX"));
    g.setOrg_send(valueFor("SEND"));
    g.setOrg_totalPrice(valueFor("TOTALPRICE"));
    g.setInitprice(valueFor("INITPRICE"));
    g.setBidorbuy(valueFor("BIDORBUY"));
    g.setBids(valueFor("BIDS"));
    g.setStarttime(valueFor("STARTTIME"));
    g.setEndtime(valueFor("ENDTIME"));
    g.setOrg_postNum(valueFor("POSTNUM"));
    g.setOrg_addres(valueFor("ADDRES"));
    g.setOrg_name(valueFor("NAME"));
    g.setOrg_tel(valueFor("TEL"));
    g.setOrg_other(valueFor("OTHER"));
    g.setLocation(valueFor("LOCATION"));
    g.setDescription(valueFor("DESCRIPTION"));
    g.setImageList(ImageList{valueFor("IMAGE1"), valueFor("IMAGE2"), valueFor("IMAGE3")});
    return g;
}

// The stored record of that auction ID, read as the record window reads it.
std::optional<Gavelord> readBack(const QString& path, const QString& auctionID) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand(RecordTable::recordByAuctionId(auctionID));
    if (!store.searchDB() || store.getList().size() != 1)
        return std::nullopt;
    return DbMNG::recordOf(store.getList().front());
}

} // namespace

Q_DECLARE_METATYPE(Gavelord)

class TestRecordColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each field is stored in the column of its name, and read back from it.
    void eachFieldHasItsColumn() {
        TempDatabase db;
        const Gavelord g = everyField();
        QVERIFY(saveAndWait(db.path(), g).isDone());
        for (const QString& column : DbMNG::columnNames()) {
            DbMNG store;
            store.setDbFilePath(db.path());
            store.setCommand({QStringLiteral("SELECT %1 FROM GAVELO").arg(column), {}});
            QVERIFY(store.searchDB());
            QCOMPARE(store.getList().size(), size_t(1));
            QCOMPARE(store.getList().front().getItem(0), valueFor(column.toLatin1().constData()));
        }
        QCOMPARE(readBack(db.path(), *g.getAuctionID()), std::optional<Gavelord>(g));
    }

    // A record goes into a row and comes back the same; a field that is none stays none, also
    // between pictures that are there.
    void recordRoundTrip_data() {
        QTest::addColumn<Gavelord>("record");
        QTest::newRow("every field") << everyField();
        Gavelord idOnly;
        idOnly.setAuctionID(QStringLiteral("a1"));
        idOnly.setImageList(ImageList{});
        QTest::newRow("only the auction ID") << idOnly;
        Gavelord gaps = everyField();
        gaps.setOrg_tax(std::nullopt);
        gaps.setStarttime(std::nullopt);
        gaps.setImageList(ImageList{std::nullopt, QStringLiteral("b.jpg"), std::nullopt});
        QTest::newRow("gaps, a picture between none") << gaps;
    }
    void recordRoundTrip() {
        QFETCH(Gavelord, record);
        TempDatabase db;
        QVERIFY(saveAndWait(db.path(), record).isDone());
        QCOMPARE(readBack(db.path(), *record.getAuctionID()), std::optional<Gavelord>(record));

        // The values in table order make the same row again without the file.
        const std::vector<OptText> values = DbMNG::valuesOf(record);
        QCOMPARE(values.size(), size_t(RecordTable::COLUMN_COUNT));
        std::vector<QByteArray> bytes;
        for (const OptText& v : values)
            bytes.push_back(v.value_or(QString()).toUtf8());
        std::vector<const char*> texts;
        std::vector<int> lengths;
        for (const QByteArray& b : bytes) {
            texts.push_back(b.isEmpty() ? nullptr : b.constData());
            lengths.push_back(int(b.size()));
        }
        const DBRecord row = DBRecord::fromUtf8(int(values.size()), texts.data(), lengths.data());
        QCOMPARE(DbMNG::recordOf(row), record);
    }

    // A result column by its name in any case, as the database matches it.
    void columnIndexIgnoresCase_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        const QStringList upper = {"rowid", "AUCTIONID", "TITLE", "TOTALPRICE"};
        QTest::newRow("as spelled") << upper << "TOTALPRICE" << 3;
        QTest::newRow("declared lower")
            << QStringList{"auctionid", "title", "totalprice"} << "TOTALPRICE" << 2;
        QTest::newRow("asked lower") << upper << "title" << 2;
        QTest::newRow("mixed") << QStringList{"AuctionId", "TotalPrice"} << "totalPRICE" << 1;
        QTest::newRow("the first of two") << QStringList{"TITLE", "title"} << "Title" << 0;
        QTest::newRow("missing") << upper << "PRICE" << -1;
        QTest::newRow("a longer name is another") << upper << "TITLE2" << -1;
        QTest::newRow("no columns") << QStringList{} << "TITLE" << -1;
    }
    void columnIndexIgnoresCase() {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(columnIndex(names, name), index);
    }
};

QTEST_MAIN(TestRecordColumns)
#include "tst_recordcolumns.moc"
