/*
 * Checks which rows a search finds, and in what order, by running it against a real database file.
 * Each data row pairs a set of criteria with the auction IDs expected. The criteria become a
 * command through the query builder, a newly filled register is searched with it, and the IDs
 * found are compared as an ordered list, so a wrong sort fails as surely as a wrong row.
 */
#include "store/DbMNG.h"
#include "store/SearchQuery.h"
#include "support/TempDatabase.h"

#include <QtTest>

// The search criteria a test gives; an unset one is left out.
struct Criteria {
    // Designated initialisers must name these members in declaration order, so a test row gives
    // the seller before the end dates; moving a member can stop such rows compiling.
    std::optional<QString> auctionId = {};
    std::optional<QString> title = {};
    std::optional<QString> seller = {};
    std::optional<QString> location = {};
    std::optional<std::pair<QDate, QDate>> endDates = {};
};
Q_DECLARE_METATYPE(Criteria)

namespace {

// In the order the search form gives them.
Command commandOf(const Criteria& c) {
    SearchQuery query;
    if (c.auctionId)
        query.auctionIdIs(*c.auctionId);
    if (c.title)
        query.titleContains(*c.title);
    if (c.seller)
        query.sellerIs(*c.seller);
    if (c.endDates)
        query.endedBetween(c.endDates->first, c.endDates->second);
    if (c.location)
        query.locationContains(*c.location);
    return query.command();
}

// A register of a few items whose titles, end times and locations tell the criteria apart.
void fillRegister(const TempDatabase& db) {
    db.createTable();
    auto row = [&](const QString& id, const QString& title, const QString& seller, const QString& end,
                   const QString& location) {
        db.insertColumns({{0, id}, {1, title}, {2, seller}, {11, end}, {17, location}});
    };
    // a1 and a2 sit on the first and last minute of 10 March, while a3 and a4 lie one minute
    // outside it, so a bound off by a minute changes the result.
    row("a1", "Vintage Watch", "s1", "2015/03/10 00:00", "東京都");
    row("a2", "watch band", "s2", "2015/03/10 23:59", "大阪府");
    row("a3", "wat ch stand", "s1", "2015/03/11 00:00", "東京都");
    row("a4", "camera", "s3", "2015/03/09 23:59", "北海道");
    row("a5", "100% cotton", "s3", "", "海外");
    // The same day in the other forms a time may be stored in: as a spreadsheet saves it, in
    // ISO 8601, with seconds; and a text that names no time.
    row("b1", "pen", "s4", "2015/3/10 9:00", "");
    row("b2", "ink", "s4", "2015-03-10T12:00:00", "");
    // Later than 23:59 but still on the day: an upper bound of 23:59 exactly would lose this row.
    row("b3", "nib", "s4", "2015/03/10 23:59:30", "");
    row("b4", "cap", "s4", "2015/03/10 夜", "");
}

QStringList foundIds(const TempDatabase& db, const Command& command) {
    DbMNG store;
    store.setDbFilePath(db.path());
    store.setCommand(command);
    // The marker keeps a failed search apart from one that found nothing, which some test rows
    // expect.
    if (!store.searchDB())
        return {QStringLiteral("<failed>")};
    QStringList ids;
    // The order holds indexes into the list of rows, so the IDs come out as sorted and not as
    // stored.
    for (const quint32 row : store.getOrder())
        ids << store.getList()[row].getItem(0);
    return ids;
}

} // namespace

class TestSearchQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The commands run against a real file.
    void rowsFound_data() {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QStringList>("ids");
        const QDate day(2015, 3, 10);
        // b1 shows that times are ordered, not their text: as text "2015/3/10" would sort after
        // "2015/03/11" and come first.
        QTest::newRow("no criterion: all, latest first, empty end time last")
            << Criteria{} << QStringList{"a3", "b3", "a2", "b2", "b1", "a1", "a4", "a5", "b4"};
        QTest::newRow("title contains, letters side by side, ASCII case ignored")
            << Criteria{.title = "watch"} << QStringList{"a2", "a1"};
        QTest::newRow("an underscore stays a wildcard")
            << Criteria{.title = "w_tch"} << QStringList{"a2", "a1"};
        QTest::newRow("one whole day, both ends included, in every form a time is stored in")
            << Criteria{.endDates = std::pair{day, day}} << QStringList{"b3", "a2", "b2", "b1", "a1"};
        QTest::newRow("two days") << Criteria{.endDates = std::pair{day.addDays(-1), day}}
                                  << QStringList{"b3", "a2", "b2", "b1", "a1", "a4"};
        // b4 has the same seller, but its end text names no time, so the date range drops it.
        QTest::newRow("a day of the spreadsheet's form only")
            << Criteria{.seller = "s4", .endDates = std::pair{day, day}} << QStringList{"b3", "b2", "b1"};
        QTest::newRow("the days before")
            << Criteria{.endDates = std::pair{day.addDays(-30), day.addDays(-1)}} << QStringList{"a4"};
        QTest::newRow("location contains") << Criteria{.location = "東京"} << QStringList{"a3", "a1"};
        QTest::newRow("seller and location")
            << Criteria{.seller = "s1", .location = "東京都"} << QStringList{"a3", "a1"};
        // Five IDs begin with "a", so a prefix or substring match would return them.
        QTest::newRow("auction ID is matched whole") << Criteria{.auctionId = "a"} << QStringList{};
        // Pasted into the statement as text, this value would make the condition true for every
        // row.
        QTest::newRow("quote in a value finds nothing and breaks nothing")
            << Criteria{.auctionId = "a1' OR '1'='1"} << QStringList{};
    }
    void rowsFound() {
        QFETCH(Criteria, criteria);
        QFETCH(QStringList, ids);
        TempDatabase db;
        fillRegister(db);
        QCOMPARE(foundIds(db, commandOf(criteria)), ids);
    }
};

QTEST_GUILESS_MAIN(TestSearchQuery)
#include "tst_searchquery.moc"
