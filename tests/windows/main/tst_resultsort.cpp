/*
 * Drives the real main window over a five-row register and checks that the order the user sees is
 * the order other features work on: refresh, search, edit, delete and export. Each test builds a
 * Searched, which fills a temporary database, opens the window and runs one search through the
 * form before the test body starts. Tests then act by mouse clicks and triggered actions and read
 * the result back from the list's model. Windows that an action may hold open are handled by
 * timers started before the trigger, and message or file answers are queued in RecordingDialogs
 * beforehand.
 */
#include "settings/Settings.h"
#include "store/DbMNG.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/GV000000.h"
#include "windows/main/ResultSorter.h"
#include "windows/record/GV010000.h"
#include "windows/search/GV000200.h"
#include "windows/summary/GV000300.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

namespace {

// Column numbers in the table, which serve as header sections too because the search reads the
// columns in table order.
constexpr int kTitle = 1;
constexpr int kTotal = 6;

// Five items: amounts with a group comma, an empty one and an unreadable one; Japanese titles.
void fillRegister(const TempDatabase& db) {
    db.createTable();
    auto row = [&](const QString& id, const QString& title, const QString& total, const QString& end) {
        db.insertColumns({{0, id}, {1, title}, {6, total}, {11, end}});
    };
    // Insertion order differs from every order the tests expect, so a list left unsorted can't
    // pass by chance.
    row("a1", "腕時計 限定", "1,000", "2015/03/10 10:00");
    row("a2", "カメラ", "", "2015/03/12 10:00");
    row("a3", "懐中時計", "999", "2015/03/11 10:00");
    row("a4", "あめ", "不明", "2015/03/09 10:00");
    row("a5", "Apple", "20000", "2015/03/13 10:00");
}

// The main window over that register, shown, after a search of every row through the form.
struct Searched {
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w;
    // Declared after w because it connects to it: members are built in this order, so the spy
    // already exists when the constructor body opens the register.
    QSignalSpy finished{&w, &GV000000::searchFinished};

    Searched() : w(QStringList()) {
        fillRegister(db);
        w.openWindow(db.path());
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not shown");
        search();
    }
    void search() {
        // Counted before the trigger, so a search that ends quickly is still seen as a new one by
        // waitFor.
        const qsizetype before = finished.count();
        // Queued before the trigger, so the click runs in whichever event loop spins next, even if
        // the action doesn't return until the form closes.
        QTimer::singleShot(0, &w, [this] {
            w.searchForm()->findChild<QPushButton*>(QStringLiteral("decideButton"))->click();
        });
        w.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
        waitFor(before);
    }
    void refresh() {
        const qsizetype before = finished.count();
        w.findChild<QAction*>(QStringLiteral("refreshAction"))->trigger();
        waitFor(before);
    }
    // Ends the program on a timeout, since a QVERIFY in a helper would only return from the helper
    // and let the test go on.
    void waitFor(qsizetype before) {
        // The listing that opening the register started ends first when it is still running.
        if (!QTest::qWaitFor([&] { return finished.count() > before && !w.isSearching(); }, 20000))
            qFatal("search did not end");
    }
    QHeaderView* header() const { return w.resultList()->horizontalHeader(); }
    void clickHeader(int section) {
        QHeaderView* h = header();
        // The middle of the section in viewport coordinates, which stays clear of the edges where
        // a press would start resizing the column.
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList shownIds() const {
        QStringList ids;
        const QAbstractItemModel* m = w.resultList()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->index(r, 0).data().toString();
        return ids;
    }
    void selectShownRow(int row) {
        QTableView* list = w.resultList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // The sort mark: column and direction, or -1 when none is shown.
    std::pair<int, Qt::SortOrder> mark() const {
        // The direction is returned even when no mark is shown, so it means something only if the
        // section isn't -1.
        return {header()->isSortIndicatorShown() ? header()->sortIndicatorSection() : -1,
                header()->sortIndicatorOrder()};
    }
};

} // namespace

// The settings file outlives a test while the database and window don't, which is why init clears
// the remembered sort.
class TestResultSort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts without a sort chosen before.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    void headerClicksSortTheList_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("markedSection");
        QTest::addColumn<Qt::SortOrder>("direction");
        QTest::newRow("search: latest end time first")
            << QList<int>{} << QStringList{"a5", "a2", "a3", "a1", "a4"} << 11 << Qt::DescendingOrder;
        // The search already marked this column as descending, so a single click turns it to
        // ascending.
        QTest::newRow("end time clicked: the other way round")
            << QList<int>{11} << QStringList{"a4", "a1", "a3", "a2", "a5"} << 11 << Qt::AscendingOrder;
        // As amounts 999 < 1,000 < 20000; compared as text, "1,000" would come before "999".
        QTest::newRow("total: as amounts, empty and unreadable last")
            << QList<int>{kTotal} << QStringList{"a3", "a1", "a5", "a2", "a4"} << kTotal
            << Qt::AscendingOrder;
        // Only the readable amounts turn round: a2 (empty) stays ahead of a4 (unreadable) in both
        // directions.
        QTest::newRow("total twice: reversed, empty and unreadable still last")
            << QList<int>{kTotal, kTotal} << QStringList{"a5", "a1", "a3", "a2", "a4"} << kTotal
            << Qt::DescendingOrder;
        QTest::newRow("title: Japanese order")
            << QList<int>{kTotal, kTitle} << QStringList{"a5", "a4", "a2", "a3", "a1"} << kTitle
            << Qt::AscendingOrder;
    }
    void headerClicksSortTheList() {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, ids);
        QFETCH(int, markedSection);
        QFETCH(Qt::SortOrder, direction);
        // The order is read right after the clicks without waiting for a signal, which relies on a
        // list this small being sorted within the click.
        Searched s;
        for (const int section : clicks)
            s.clickHeader(section);
        QCOMPARE(s.shownIds(), ids);
        QCOMPARE(s.mark(), std::pair(markedSection, direction));
    }

    // The chosen sort orders the next refresh and the next search, and the selected record
    // stays selected where the sort moves it.
    void chosenSortIsKept() {
        Searched s;
        s.selectShownRow(1); // a2
        s.clickHeader(kTotal);
        s.clickHeader(kTotal);
        // a2 moved from row 1 to row 3, so a selection kept by row number would now be on a1.
        QCOMPARE(s.w.resultList()->selectionModel()->selectedRows().first().row(), 3);
        const QStringList sorted = {"a5", "a1", "a3", "a2", "a4"};
        QCOMPARE(s.shownIds(), sorted);
        // 5000 belongs between 20000 and 1,000, so a6 must appear second rather than at the end.
        s.db.exec("insert into GAVELO(AUCTIONID, TOTALPRICE) values ('a6', '5000')");
        s.refresh();
        QCOMPARE(s.shownIds(), (QStringList{"a5", "a6", "a1", "a3", "a2", "a4"}));
        QCOMPARE(s.mark(), std::pair(kTotal, Qt::DescendingOrder));
        s.search();
        QCOMPARE(s.shownIds(), (QStringList{"a5", "a6", "a1", "a3", "a2", "a4"}));
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    // Edit and delete take the record of the row the user sees selected.
    void editAndDeleteReachTheShownRow() {
        Searched s;
        s.clickHeader(kTotal); // a3, a1, a5, a2, a4
        // Row 1 is a1 here but a2 in the order before the click, so using the old order would open
        // the wrong record.
        s.selectShownRow(1);

        QString opened;
        QTimer probe;
        // Fires on every pass of the event loop until the record window is the active modal one;
        // rejecting it lets the trigger below return.
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, [&] {
            if (auto* record = qobject_cast<GV010000*>(QApplication::activeModalWidget())) {
                opened = record->findChild<QLineEdit*>(QStringLiteral("auctionIdEdit"))->text();
                record->reject();
            }
        });
        probe.start();
        s.w.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        probe.stop();
        QCOMPARE(opened, QStringLiteral("a1"));

        s.dialogs.answerMessages({Msg::Answer::Ok});
        s.w.findChild<QAction*>(QStringLiteral("deleteAction"))->trigger();
        QCOMPARE(s.dialogs.messages.first().text, QStringLiteral("削除しますか？\nオークションID： a1"));
        QVERIFY(!s.db.row("a1"));
        QCOMPARE(s.db.rowCount(), 4);
    }

    void exportWritesTheShownOrder() {
        Searched s;
        s.clickHeader(kTotal);
        const QString path = s.db.folder() + "/out.csv";
        s.dialogs.answerFileDialogs({path});
        s.w.findChild<QAction*>(QStringLiteral("csvAction"))->trigger();
        // The export runs in the background and says when it is done.
        QTRY_VERIFY_WITH_TIMEOUT(!s.dialogs.messages.isEmpty(), 20000);
        QCOMPARE(s.dialogs.lastMessage().text, QStringLiteral("CSV作成完了！"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList firstFields;
        // Skips the heading line and the empty piece after the last newline. Only the text before
        // the first comma is taken, so commas in amounts don't matter.
        for (const QByteArray& line : f.readAll().split('\n').mid(1))
            if (!line.isEmpty())
                firstFields << QString::fromLatin1(line.left(line.indexOf(',')));
        QCOMPARE(firstFields, (QStringList{"\"a3\"", "\"a1\"", "\"a5\"", "\"a2\"", "\"a4\""}));
    }

    void statusBarTotal() {
        Searched s;
        QLabel* total = s.w.findChild<QLabel*>(QStringLiteral("totalLabel"));
        QVERIFY(total->isVisible());
        // 1,000 + 999 + 20000 = 21,999; the empty total of a2 isn't counted as unreadable, only
        // the one of a4 is.
        QCOMPARE(total->text(), QStringLiteral("総計 21,999円（読めない値 1件）"));
    }

    // The summary window reads the rows of the last search.
    void summaryOverTheLastSearch() {
        Searched s;
        // Stays -1 if the summary window never became the active one, which fails the comparison.
        qsizetype rows = -1;
        QTimer::singleShot(0, &s.w, [&] {
            if (auto* summary = qobject_cast<GV000300*>(QApplication::activeModalWidget())) {
                rows = summary->summary().rows;
                summary->accept();
            }
        });
        s.w.findChild<QAction*>(QStringLiteral("summaryButton"))->trigger();
        QCOMPARE(rows, 5);
    }

    // A large result sorts in the background: the list stays as it was until the order
    // arrives, and a sort or search started meanwhile replaces the running one.
    void backgroundSortIsReplaced() {
        Searched s;
        // With the limit at 0 even five rows are sorted in the background.
        s.w.sorter()->setBackgroundFrom(0);
        QSignalSpy sorted(s.w.sorter(), &ResultSorter::sorted);
        s.clickHeader(kTotal);
        QVERIFY(s.w.sorter()->isSorting());
        s.clickHeader(kTotal);
        QVERIFY(sorted.wait(10000));
        // Gives a late signal from the replaced first sort time to show up; the count must still
        // be 1.
        QTest::qWait(50);
        QCOMPARE(sorted.count(), 1);
        QCOMPARE(s.shownIds(), (QStringList{"a5", "a1", "a3", "a2", "a4"}));

        s.clickHeader(kTitle);
        s.refresh(); // the title order now comes from the search itself
        QVERIFY(!s.w.sorter()->isSorting());
        QTest::qWait(50);
        // Still 1 because the refresh dropped the title sort before it could report.
        QCOMPARE(sorted.count(), 1);
        QCOMPARE(s.shownIds(), (QStringList{"a5", "a4", "a2", "a3", "a1"}));
    }
};

QTEST_MAIN(TestResultSort)
#include "tst_resultsort.moc"
