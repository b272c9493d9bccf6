#include "store/DbMNG.h"
#include "store/RowFilter.h"
#include "support/TempDatabase.h"

#include <QtTest>

namespace {

// A register searched through the store; each row sets (column index, text) pairs.
struct Register {
    TempDatabase db;
    DbMNG store;
    explicit Register(const QList<QList<std::pair<int, QString>>>& rows) {
        db.createTable();
        int n = 0;
        for (const auto& columns : rows) {
            db.insertColumns({{0, QStringLiteral("r%1").arg(n++)}});
            for (const auto& [column, text] : columns)
                db.exec(QStringLiteral("update GAVELO set %1 = '%2' where AUCTIONID = 'r%3'")
                            .arg(DbMNG::columnNames().at(column), text)
                            .arg(n - 1));
        }
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY AUCTIONID"), {}});
        if (!store.searchDB())
            qFatal("search failed");
    }
    // The auction IDs of the rows the query keeps, from the rows in the order given.
    QStringList kept(const QString& query, Permutation order = {}) const {
        if (order.empty())
            order = identityOrder(qsizetype(store.getList().size()));
        const RowFilter filter(store.getColList(), store.sharedList());
        QStringList ids;
        for (const quint32 r : filter.apply(order, RowFilter::words(query)))
            ids << store.getList()[r].getItem(0);
        return ids;
    }
};

} // namespace

class TestRowFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // What a Japanese reader takes for the same word matches whichever form was stored.
    void foldsAsAReaderExpects_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("case") << "Nikon F3"
                              << "nikon f3" << true;
        QTest::newRow("full-width letters") << "ＳＯＮＹ　ウォークマン"
                                            << "sony" << true;
        QTest::newRow("full-width digits typed") << "型番 A-100"
                                                 << "ａ－１００" << true;
        QTest::newRow("half-width katakana") << "ｶﾞﾝﾀﾞﾑ ﾌﾟﾗﾓﾃﾞﾙ"
                                             << "ガンダム" << true;
        QTest::newRow("katakana as hiragana") << "ドラえもん"
                                              << "どらえもん" << true;
        QTest::newRow("hiragana as katakana") << "きかんしゃトーマス"
                                              << "キカンシャ" << true;
        QTest::newRow("voiced stays voiced") << "ガンダム"
                                             << "かんだむ" << false;
        QTest::newRow("other kanji") << "万年筆"
                                     << "鉛筆" << false;
    }
    void foldsAsAReaderExpects() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const Register r({{{1, stored}}});
        QCOMPARE(r.kept(typed), matches ? QStringList{"r0"} : QStringList{});
    }

    // Every word must occur, in any of the searched columns, in any order; the description and
    // the other columns are not searched; the rows keep the order given.
    void everyWordInTheSearchedColumns() {
        const Register r({
            {{1, "腕時計 セイコー"}, {2, "tokei_shop"}},
            {{1, "万年筆"}, {14, "山田 太郎"}, {13, "東京都 新宿区"}},
            {{1, "腕時計 シチズン"}, {16, "ベルト交換済み"}},
            {{1, "置時計"}, {18, "腕時計 の説明だけ"}, {17, "東京都"}},
        });
        QCOMPARE(r.kept("腕時計"), (QStringList{"r0", "r2"}));
        QCOMPARE(r.kept("腕時計 べると"), QStringList{"r2"});
        QCOMPARE(r.kept("  せいこー　腕時計 "), QStringList{"r0"});
        QCOMPARE(r.kept("TOKEI_SHOP"), QStringList{"r0"});
        QCOMPARE(r.kept("新宿 山田"), QStringList{"r1"});
        QCOMPARE(r.kept("r3"), QStringList{"r3"});     // the auction ID
        QCOMPARE(r.kept("東京都"), QStringList{"r1"}); // not the region the item was sold from
        QCOMPARE(r.kept("時計", {3, 2, 0}), (QStringList{"r3", "r2", "r0"}));
        QCOMPARE(r.kept("   "), (QStringList{"r0", "r1", "r2", "r3"}));
        // A word does not run from one column into the next.
        QCOMPARE(r.kept("セイコーtokei"), QStringList{});
    }
};

QTEST_MAIN(TestRowFilter)
#include "tst_rowfilter.moc"
