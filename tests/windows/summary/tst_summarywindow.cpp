/*
 * Runs the summary window against small temporary registers and checks its tables, labels, chart
 * axis and image saving. Rows go into a temporary database, the store searches it, and the window
 * is built from the resulting columns and rows, so each test covers the path from file to screen.
 * Widgets are found by object name, and dialogs are answered in advance by a recorder that also
 * keeps the messages shown.
 */
#include "store/DbMNG.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/summary/GV000300.h"

#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Flattens a table to its texts, row by row, so that one comparison covers contents, order and
// size together. Every cell must hold an item.
QList<QStringList> cells(const QTableWidget& table) {
    QList<QStringList> out;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columnCount(); ++c)
            row << table.item(r, c)->text();
        out << row;
    }
    return out;
}

// A small register: two months of one year and one of the next, three sellers.
struct Register {
    // Declared before the store so that it is built first and destroyed last; the store's database
    // file is there for the store's whole life.
    TempDatabase db;
    DbMNG store;
    Register() {
        db.createTable();
        // Fills only the four columns the summary tests depend on: id (0), seller (2), total (6)
        // and end time (11).
        auto row = [&](const QString& id, const QString& seller, const QString& total, const QString& end) {
            db.insertColumns({{0, id}, {2, seller}, {6, total}, {11, end}});
        };
        // One total has a thousands separator and the next has none; both must be read as numbers.
        row("a1", "s1", "12,000", "2015/11/03 10:00");
        row("a2", "s2", "3000", "2015/11/20 10:00");
        row("a3", "s1", "500", "2016/01/02 10:00");
        // A total that is not a number: the row still counts, but adds nothing to the sums.
        row("a4", "s3", "不明", "2016/01/09 10:00");
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        // Ends the whole run, because a failed QVERIFY would merely leave this constructor and let
        // the test carry on with an unfilled store.
        if (!store.searchDB())
            qFatal("search failed");
    }
};

} // namespace

class TestSummaryWindow : public QObject {
    Q_OBJECT
private slots:
    // Test mode redirects the standard paths to separate locations, keeping the user's own
    // settings and data out of the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void tablesOfASmallRegister() {
        Register reg;
        GV000300 w(reg.store.getColList(), reg.store.getList());
        QCOMPARE(w.windowTitle(), QStringLiteral("集計"));
        // November is 12,000 + 3,000 = 15,000. December has no rows but still gets a line, so the
        // months run without a gap. January counts two rows though just one total is readable.
        QCOMPARE(cells(*child<QTableWidget>(w, "monthTable")),
                 (QList<QStringList>{
                     {"2015/11", "2", "15,000円"}, {"2015/12", "0", "0円"}, {"2016/01", "2", "500円"}}));
        QCOMPARE(cells(*child<QTableWidget>(w, "yearTable")),
                 (QList<QStringList>{{"2015", "2", "15,000円"}, {"2016", "2", "500円"}}));
        // s1 sums across the years, 12,000 + 500 = 12,500; s3 stays listed with 0 because its
        // single total is unreadable.
        QCOMPARE(cells(*child<QTableWidget>(w, "sellerTable")),
                 (QList<QStringList>{{"s1", "2", "12,500円"}, {"s2", "1", "3,000円"}, {"s3", "1", "0円"}}));
        // 15,000 + 500 = 15,500 over four rows, with the unreadable one reported separately.
        QCOMPARE(child<QLabel>(w, "overviewLabel")->text(),
                 QStringLiteral("4件　総計 15,500円　（総計の読めない値 1件）"));
        QVERIFY(child<QPushButton>(w, "saveImageButton")->isEnabled());
        QVERIFY(!w.findChild<QLabel*>(QStringLiteral("emptyLabel")));
    }

    // The amount axis reads in yen grouped by thousands, its unit standing level beside it.
    void amountAxisReadsWell() {
        Register reg;
        GV000300 w(reg.store.getColList(), reg.store.getList());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The cast gives null when the chart is not a graphics view, and then there are no scene
        // items to inspect.
        auto* view = qobject_cast<QGraphicsView*>(w.chartView());
        if (!view)
            QSKIP(
                "the painted chart (builds without Qt Charts) writes its labels with Totals::groupedDigits");
        QStringList texts;
        const QGraphicsItem* unit = nullptr;
        // Labels can be either of two unrelated text item classes, so both are tried. The texts
        // are gathered for the failure message too.
        for (const QGraphicsItem* item : view->scene()->items()) {
            if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) {
                texts << simple->text();
                if (simple->text() == QStringLiteral("（円）"))
                    unit = item;
            } else if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
                texts << rich->toPlainText();
            }
        }
        // The highest month is 15,000; either tick value is accepted, so the test does not depend
        // on the axis step.
        QVERIFY2(texts.contains(QStringLiteral("10,000")) || texts.contains(QStringLiteral("12,000")),
                 qPrintable(texts.join(" | ")));
        QVERIFY(unit);
        QCOMPARE(unit->rotation(), 0.0);
        QVERIFY(unit->isVisible());
        // None of the labels turned on its side.
        for (const QGraphicsItem* item : view->scene()->items())
            if (dynamic_cast<const QGraphicsTextItem*>(item) && item->isVisible())
                QCOMPARE(item->rotation(), 0.0);
    }

    void emptyResultSaysSo() {
        TempDatabase db;
        db.createTable();
        DbMNG store;
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        // The search itself must succeed with no rows, so the window is tested on an empty result
        // and not on a failed one.
        QVERIFY(store.searchDB());
        GV000300 w(store.getColList(), store.getList());
        QCOMPARE(child<QLabel>(w, "emptyLabel")->text(), QStringLiteral("集計する検索結果がありません。"));
        QVERIFY(!w.findChild<QWidget*>(QStringLiteral("chartView")));
        QVERIFY(!child<QPushButton>(w, "saveImageButton")->isEnabled());
    }

    // The chart goes to the chosen file as PNG (".png" added when the name has no extension);
    // a folder that does not exist is reported and nothing is written.
    void saveAsImage() {
        Register reg;
        RecordingDialogs dialogs;
        GV000300 w(reg.store.getColList(), reg.store.getList());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString chosen = reg.db.folder() + "/chart";
        const QString missing = reg.db.folder() + "/no/such/chart.png";
        // Answers are used in order, one per click: a name without extension, a path in a folder
        // that does not exist, and a cancelled dialog.
        dialogs.answerFileDialogs({chosen, missing, std::nullopt});

        QPushButton* save = child<QPushButton>(w, "saveImageButton");
        save->click();
        QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Save);
        QCOMPARE(dialogs.fileDialogs.last().filter, QStringLiteral("PNG 画像 (*.png)"));
        QImage image(chosen + ".png");
        QVERIFY(!image.isNull());
        // Compared with a fresh grab, so the expected size follows the screen's scaling.
        QCOMPARE(image.size(), w.chartView()->grab().size());
        QCOMPARE(dialogs.lastMessage().text,
                 "画像を保存しました。\n" + QDir::toNativeSeparators(chosen + ".png"));

        save->click();
        // Only the start is compared, since the reason after the path can differ between systems.
        QVERIFY(dialogs.lastMessage().text.startsWith("画像を保存できませんでした。\n" +
                                                      QDir::toNativeSeparators(missing) + "\n"));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Error);
        QVERIFY(!QFile::exists(missing));

        // Counted before the click, so any message from the cancelled save would show as a
        // difference.
        const qsizetype messages = dialogs.messages.size();
        save->click(); // given up at the dialog: nothing said
        QCOMPARE(dialogs.messages.size(), messages);
    }
};

QTEST_MAIN(TestSummaryWindow)
#include "tst_summarywindow.moc"
