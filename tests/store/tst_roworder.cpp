/*
 * Checks how search results are ordered and summed. orderRows leaves the rows where they are and
 * returns a Permutation, the row numbers in the order to show them, so the tests compare lists of
 * row numbers. Small tables fix the rules for ties, NULLs and unreadable values under each
 * comparison, and a large input is checked against a plain stable sort. Other tests cover the
 * comparison chosen for a column header, the reading and summing of amounts, and a whole search
 * through DbMNG, which applies the order given with its command.
 */
#include "store/AmountColumn.h"
#include "store/DbMNG.h"
#include "store/RowOrder.h"
#include "store/SettlementSum.h"
#include "support/TempDatabase.h"
#include "support/UsersClock.h"

#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

// One-column rows; a missing value is a NULL.
std::vector<DBRecord> rowsOf(const QList<std::optional<QString>>& values) {
    std::vector<DBRecord> rows;
    for (const std::optional<QString>& v : values) {
        const QByteArray bytes = v ? v->toUtf8() : QByteArray();
        // A null pointer stands for NULL; an empty text has a valid pointer and length 0, which
        // keeps the two apart.
        const char* text = v ? bytes.constData() : nullptr;
        const int length = int(bytes.size());
        rows.push_back(DBRecord::fromUtf8(1, &text, &length));
    }
    return rows;
}

// The entry at place k is the number of the row shown k-th, not the place of row k. The numbers
// become int so that they compare with the expected lists.
QList<int> positions(const Permutation& order) {
    QList<int> out;
    for (const quint32 row : order)
        out << int(row);
    return out;
}

// The auction IDs of a store's result in the order it gives.
QStringList idsInOrder(const DbMNG& store) {
    QStringList ids;
    // The order holds indexes into the list, so each row is looked up through it. Item 0 is the
    // auction ID only because the statements used here return that column first.
    for (const quint32 row : store.getOrder())
        ids << store.getList()[row].getItem(0);
    return ids;
}

} // namespace

class TestRowOrder : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests and points the standard paths at test locations, away from
    // the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ordering_data() {
        QTest::addColumn<QList<std::optional<QString>>>("values");
        QTest::addColumn<RowCompare>("compare");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("expected");
        using V = QList<std::optional<QString>>;
        const V times = {"2015/03/10 10:00", "2015/03/12 10:00", "2015/03/10 10:00", std::nullopt, "",
                         "2015/03/09 10:00"};
        QTest::newRow("bytes ascending: NULL first, then empty, ties in file order")
            << times << RowCompare::Bytes << false << QList<int>{3, 4, 5, 0, 2, 1};
        // Descending is not the ascending list reversed: rows 0 and 2 hold the same time and stay
        // 0, 2, where a reversal would give 2, 0.
        QTest::newRow("bytes descending: ties still in file order, NULL last")
            << times << RowCompare::Bytes << true << QList<int>{1, 0, 2, 5, 4, 3};
        // あ (E3 81 82), ア (E3 82 A2), ａ (EF BD 81), ｱ (EF BD B1), then 😀 (F0 ...), which UTF-16
        // would put before ａ.
        QTest::newRow("bytes are UTF-8 bytes, not UTF-16 units")
            << V{"ａ", "ア", "あ", "a", "😀", "ｱ"} << RowCompare::Bytes << false
            << QList<int>{3, 2, 1, 0, 5, 4};
        // The four texts share their first eight bytes, so a comparison that stopped there would
        // leave them in file order, 0, 1, 2, 3. The shortest comes first, and "10" goes before "2"
        // because bytes are compared, not numbers.
        QTest::newRow("bytes beyond the first eight decide")
            << V{"abcdefgh2", "abcdefgh10", "abcdefgh", "abcdefgh1"} << RowCompare::Bytes << false
            << QList<int>{2, 3, 1, 0};
        // Read as amounts these are 1000, none, 999, none, -500, 1000, 1200 and none. Rows 0 and 5
        // tie although their texts differ.
        const V amounts = {"1,000", "", "999", "abc", "(500)", "1000", "12e2", std::nullopt};
        QTest::newRow("numbers ascending: read as amounts, empty and unreadable last")
            << amounts << RowCompare::Number << false << QList<int>{4, 2, 0, 5, 6, 1, 3, 7};
        QTest::newRow("numbers descending: empty and unreadable still last, in file order")
            << amounts << RowCompare::Number << true << QList<int>{6, 0, 5, 2, 4, 1, 3, 7};
        // In Japanese order the kana of a reading sort together (ア/あ), unlike their bytes.
        const V titles = {"さくら", "アイス", "いちご", "Apple", "あめ", "カメラ"};
        QTest::newRow("Japanese collation ascending")
            << titles << RowCompare::Collated << false << QList<int>{3, 1, 4, 2, 5, 0};
        QTest::newRow("Japanese collation descending")
            << titles << RowCompare::Collated << true << QList<int>{0, 5, 2, 4, 1, 3};
    }
    void ordering() {
        QFETCH(QList<std::optional<QString>>, values);
        QFETCH(RowCompare, compare);
        QFETCH(bool, descending);
        QFETCH(QList<int>, expected);
        const std::vector<DBRecord> rows = rowsOf(values);
        // One flag for each row, true where the value was NULL. The Bytes order needs the
        // difference, as it puts NULL before the empty text when ascending.
        std::vector<bool> nulls;
        for (const auto& v : values)
            nulls.push_back(!v);
        // The empty fifth argument means that nothing can cancel the ordering, so a result must
        // come back.
        const std::optional<Permutation> order = orderRows(rows, 0, compare, descending, {}, &nulls);
        QVERIFY(order);
        QCOMPARE(positions(*order), expected);
    }

    // Large inputs are sorted in pieces on several threads and merged: the outcome must be the
    // one a plain stable sort gives, for every comparison.
    void largeInputsMatchAPlainSort_data() {
        QTest::addColumn<RowCompare>("compare");
        QTest::newRow("bytes") << RowCompare::Bytes;
        QTest::newRow("numbers") << RowCompare::Number;
        QTest::newRow("collation") << RowCompare::Collated;
    }
    void largeInputsMatchAPlainSort() {
        QFETCH(RowCompare, compare);
        // An odd count, which cannot be cut into equal halves.
        const int n = 150001;
        QList<std::optional<QString>> values;
        // The fixed seed gives the same rows on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        const QStringList words = {"時計", "カメラ", "とけい", "レンズ", "abc", "1,200", ""};
        // Ties are certain: there are at most 5000 different numbers, or 7 x 50 = 350 different
        // texts, for 150001 rows. A merge that mixed up equal rows from different pieces would
        // show.
        for (int i = 0; i < n; ++i)
            values << (compare == RowCompare::Number
                           ? QString::number(rng.bounded(5000))
                           : words[rng.bounded(int(words.size()))] + QString::number(rng.bounded(50)));
        const std::vector<DBRecord> rows = rowsOf(values);
        const std::optional<Permutation> order = orderRows(rows, 0, compare, true);
        QVERIFY(order);

        // Starting from the rows in file order, the stable sort leaves equal rows in that order,
        // which is the rule for ties.
        Permutation expected = identityOrder(n);
        // The locale is named outright, so the expected order does not change with the system's
        // language.
        QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
        std::stable_sort(expected.begin(), expected.end(), [&](quint32 a, quint32 b) {
            switch (compare) {
            case RowCompare::Number:
                // Greater-than sorts descending and still leaves ties in file order; sorting
                // upwards and reversing would turn them round. toInt() is enough because the
                // number case holds plain digits only.
                return values[a]->toInt() > values[b]->toInt();
            case RowCompare::Collated:
                return collator.compare(*values[a], *values[b]) > 0;
            default:
                // QString would compare UTF-16 units, so the texts are turned into the UTF-8 bytes
                // that the Bytes order is defined on.
                return values[a]->toUtf8() > values[b]->toUtf8();
            }
        });
        QVERIFY(*order == expected);
    }

    // Times in the forms they are stored in order as the times they name; empty values, NULLs and
    // texts that name no time come last either way, in the order read.
    void timesOrderAsTimes_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("expected");
        // As text "2024/9/17" would come after "2024/10/01", since 9 is greater than 1; as times
        // row 0 comes before rows 2 and 4.
        QTest::newRow("ascending") << false << QList<int>{3, 1, 6, 0, 2, 4, 5, 7, 8};
        QTest::newRow("descending") << true << QList<int>{2, 4, 0, 6, 1, 3, 5, 7, 8};
    }
    void timesOrderAsTimes() {
        QFETCH(bool, descending);
        QFETCH(QList<int>, expected);
        const std::vector<DBRecord> rows = rowsOf({
            QStringLiteral("2024/9/17 9:00"),                    // 0
            QStringLiteral("2024/02/13 21:00"),                  // 1
            isoWithUsersOffset(QDate(2024, 10, 1), QTime(0, 0)), // 2
            QStringLiteral("2023/12/31 23:59"),                  // 3
            QStringLiteral("2024/10/01 00:00"),                  // 4: the same time as 2
            QStringLiteral(""),                                  // 5
            QStringLiteral("2024-03-14T12:00:00Z"),              // 6: on the 14th or 15th, any zone
            std::nullopt,                                        // 7
            QStringLiteral("いつか"),                            // 8
        });
        const std::optional<Permutation> order = orderRows(rows, 0, RowCompare::Time, descending);
        QVERIFY(order);
        QCOMPARE(positions(*order), expected);
    }

    void cancelledOrderingGivesNone() {
        const std::vector<DBRecord> rows = rowsOf(QList<std::optional<QString>>(200000, QStringLiteral("x")));
        // Atomic because a large input is sorted on several threads, and more than one of them may
        // ask.
        std::atomic<int> asked{0};
        // The first question is answered with "go on" and each later one with "stop", so the
        // cancel arrives once the work has begun. The outcome must be no order at all, not a
        // partial one.
        const std::optional<Permutation> order =
            orderRows(rows, 0, RowCompare::Collated, false, [&] { return ++asked > 1; });
        QVERIFY(!order);
    }

    void headerComparisons_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<RowCompare>("compare");
        // The lower-case names here and in the next list show that case does not matter.
        for (const char* c : {"PRICE", "TAX", "SEND", "TOTALPRICE", "INITPRICE", "BIDORBUY", "BIDS", "bids"})
            QTest::newRow(c) << c << RowCompare::Number;
        for (const char* c : {"STARTTIME", "ENDTIME", "endtime"})
            QTest::newRow(c) << c << RowCompare::Time;
        // Names that are neither amounts nor times, an unknown one such as EXTRA included, fall
        // back to collation.
        for (const char* c : {"AUCTIONID", "TITLE", "ID", "NAME", "EXTRA"})
            QTest::newRow(c) << c << RowCompare::Collated;
    }
    void headerComparisons() {
        QFETCH(QString, column);
        QFETCH(RowCompare, compare);
        QCOMPARE(headerCompare(column), compare);
    }

    // The fast path for plain digits must read exactly as the settlement sum does.
    void amountTextsReadLikeTheSettlementSum_data() {
        QTest::addColumn<QString>("text");
        // Around the 32-bit limit, 2147483647 is the largest value that fits and 2147483648 is one
        // past it. The table gives no expected values, since the settlement sum supplies them.
        for (const char* t :
             {"0", "000000007", "123456789", "1234567890", "2147483647", "2147483648", "1,000", " 12", "12 ",
              "+5", "-5", "(500)", "1e3", "15e-1", "¤100", "abc", "1.00", ""})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void amountTextsReadLikeTheSettlementSum() {
        QFETCH(QString, text);
        const std::optional<qint32> expected = SettlementSum::readAmount(text);
        const std::optional<qint64> read = readAmountText(text.toUtf8());
        // This must come first: it ends the test when only one side could read the text, so that
        // *read below is never taken from an empty optional.
        QCOMPARE(read.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*read, qint64(*expected));
    }

    void sumOfAmounts() {
        // The total is 4294967294 + 1000 - 500 = 4294967794. The two unreadable values are "不明"
        // and "12円".
        const std::vector<DBRecord> rows =
            rowsOf({"2147483647", "2147483647", "1,000", "", std::nullopt, "不明", "(500)", "12円"});
        // 64 bits: two of the largest 32-bit amounts add up; empty values are no amounts, not
        // unreadable ones.
        QCOMPARE(sumAmounts(rows, 0), (AmountSum{qint64(2147483647) * 2 + 1000 - 500, 2}));
    }

    // Large results are summed in shares on several threads.
    void sumOfManyAmounts() {
        QList<std::optional<QString>> values;
        AmountSum expected;
        for (int i = 0; i < 150001; ++i) {
            // Rows 7, 1007 and so on up to 149007 are unreadable, 150 spread over the whole input,
            // so the counts of the shares must be added up as well as their totals. The total,
            // 33716696850, does not fit in 32 bits.
            if (i % 1000 == 7) {
                values << QStringLiteral("不明");
                ++expected.unreadable;
            } else {
                values << QString::number(i * 3);
                expected.total += i * 3;
            }
        }
        QCOMPARE(sumAmounts(rowsOf(values), 0), expected);
    }

    // Through the store: the command's order over the rows as read; a statement ordering by
    // itself keeps its order; a failed search has no order.
    void storeOrdersItsResult_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<std::optional<RowOrder>>("order");
        QTest::addColumn<QStringList>("ids");
        // The name is in lower case while the table's column is ENDTIME, so the store has to find
        // it whatever the case. Comparing bytes is enough here because the stored times all have
        // the same zero-padded form.
        const RowOrder latestFirst{"endtime", true, RowCompare::Bytes};
        QTest::newRow("latest end time first, ties in file order, NULL last")
            << "SELECT * FROM GAVELO" << std::optional(latestFirst) << QStringList{"b", "a", "d", "c", "e"};
        QTest::newRow("statement with its own ORDER BY runs as given")
            << "SELECT * FROM GAVELO ORDER BY AUCTIONID DESC" << std::optional<RowOrder>()
            << QStringList{"e", "d", "c", "b", "a"};
        // A missing order column is no error: the search still succeeds.
        QTest::newRow("an order by a column the result lacks leaves the statement's order")
            << "SELECT AUCTIONID FROM GAVELO ORDER BY AUCTIONID" << std::optional(latestFirst)
            << QStringList{"a", "b", "c", "d", "e"};
    }
    void storeOrdersItsResult() {
        QFETCH(QString, statement);
        QFETCH(std::optional<RowOrder>, order);
        QFETCH(QStringList, ids);
        TempDatabase db;
        db.createTable();
        // The file order is c, a, b, d, e, not that of the IDs. That is why a comes before d among
        // equal times, and c before e among the NULLs.
        db.exec("insert into GAVELO(AUCTIONID, ENDTIME) values ('c', NULL), ('a', '2015/03/10 10:00'), "
                "('b', '2015/03/11 10:00'), ('d', '2015/03/10 10:00'), ('e', NULL)");
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand({statement, {}, order});
        // The list and its order are read only after the search has finished and reported success.
        QVERIFY(queryAndWait(store).isDone());
        QCOMPARE(idsInOrder(store), ids);
    }
};

QTEST_GUILESS_MAIN(TestRowOrder)
#include "tst_roworder.moc"
