#include "MainWindowDriver.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "support/EndingTestMain.h"
#include "support/PdfText.h"
#include "support/UnderWine.h"
#include "windows/main/QuickFilter.h"
#include "windows/summary/GV000300.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>

namespace {

QString status(const GV000000& w) {
    return child<QLabel>(w, "statusLabel")->text();
}
QString total(const GV000000& w) {
    return child<QLabel>(w, "totalLabel")->text();
}
QLineEdit* filterBox(const GV000000& w) {
    return child<QLineEdit>(w, "quickFilter");
}
// Four items: two watches, a camera and a pen, with their totals.
struct FilterWindow {
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w;
    FilterWindow() : w(QStringList{fill(db)}) {
        w.show();
        searchAll(w);
        // The hidden search form stays the active window offscreen; the user is back at the list.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
    }
    static QString fill(const TempDatabase& db) {
        db.createTable();
        // Listed newest first: a1 .. a4.
        const auto row = [&](const char* id, const char* title, const char* total, const char* note,
                             const char* end) {
            db.insertColumns({{0, id}, {1, title}, {6, total}, {16, note}, {11, end}});
        };
        row("a1", "腕時計 セイコー", "10000", "", "2015/03/14 10:00");
        row("a2", "カメラ", "20000", "ﾄｹｲ店で購入", "2015/03/13 10:00");
        row("a3", "懐中時計", "3000", "", "2015/03/12 10:00");
        row("a4", "万年筆", "500", "", "2015/03/11 10:00");
        return db.path();
    }
};

} // namespace

class TestQuickFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with the list as a new user sees it: no remembered sort or columns.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // Typing narrows the list at once; the status bar counts the shown rows of all and sums
    // what is shown; Esc in the box shows every row again.
    void narrowsAsTheUserTypes() {
        FilterWindow f;
        auto& w = f.w;
        QCOMPARE(status(w), QStringLiteral("4件"));
        QTest::keyClick(w.resultList(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(filterBox(w)->hasFocus());

        QTest::keyClicks(filterBox(w), QStringLiteral("A3"));
        QCOMPARE(shownIds(w), QStringList{"a3"});
        QCOMPARE(status(w), QStringLiteral("1 / 4 件"));
        // Japanese text comes through the input method: a whole word at a time.
        filterBox(w)->setText(QStringLiteral("時計"));
        QCOMPARE(shownIds(w), (QStringList{"a1", "a3"}));
        QCOMPARE(status(w), QStringLiteral("2 / 4 件"));
        QCOMPARE(total(w), QStringLiteral("総計 13,000円"));

        // Several words, full-width blank, katakana typed for hiragana in the notes.
        filterBox(w)->setText(QStringLiteral("とけい　店"));
        QCOMPARE(shownIds(w), QStringList{"a2"});
        QCOMPARE(total(w), QStringLiteral("総計 20,000円"));

        filterBox(w)->setText(QStringLiteral("ないもの"));
        QCOMPARE(shownIds(w), QStringList{});
        QCOMPARE(status(w), QStringLiteral("0 / 4 件"));

        QTest::keyClick(filterBox(w), Qt::Key_Escape);
        QVERIFY(filterBox(w)->text().isEmpty());
        QCOMPARE(shownIds(w).size(), 4);
        QCOMPARE(status(w), QStringLiteral("4件"));
        QCOMPARE(total(w), QStringLiteral("総計 33,500円"));
    }

    // A header click orders the filtered rows among themselves; a new search is filtered too.
    void sortAndSearchKeepTheFilter() {
        FilterWindow f;
        auto& w = f.w;
        filterBox(w)->setText(QStringLiteral("時計"));
        QSignalSpy sorted(w.resultList()->model(), &QAbstractItemModel::modelReset);
        w.resultList()->horizontalHeader()->sectionClicked(6); // 総計, ascending
        QVERIFY(QTest::qWaitFor([&] { return sorted.count() > 0; }, 10000));
        QCOMPARE(shownIds(w), (QStringList{"a3", "a1"}));

        f.db.insertColumns({{0, "a5"}, {1, "目覚まし時計"}, {6, "700"}, {11, "2015/03/10 10:00"}});
        QSignalSpy searched(&w, &GV000000::searchFinished);
        action(w, "refreshAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0; }, 10000));
        QCOMPARE(shownIds(w), (QStringList{"a5", "a3", "a1"}));
        QCOMPARE(status(w), QStringLiteral("3 / 5 件"));
    }

    // A large result is matched on a worker: the keystroke returns with the list as it was, and
    // the rows of the last words typed come in later with their count and total; the matches of
    // words typed over meanwhile, and of a result a new search replaced, never show.
    void largeResultIsMatchedOffTheWindowsThread() {
        TempDatabase db;
        db.createTable();
        const int n = int(QuickFilter::kWorkerRows) + 10000;
        db.insertSyntheticRows(n);
        db.exec(QStringLiteral("update GAVELO set TOTALPRICE = ''||(rowid % 10 * 100)"));
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        searchAll(w);
        QCOMPARE(w.resultList()->model()->rowCount(), n);
        const QAbstractItemModel* list = w.resultList()->model();
        // The expected rows in the order listed, with their total.
        const auto expected = [&](const QString& word) {
            QStringList ids;
            qint64 sum = 0;
            const std::vector<DBRecord>& rows = w.getDbMNG()->getList();
            for (const quint32 r : w.getDbMNG()->getOrder())
                if (rows[r].getItem(1).contains(word)) {
                    ids << rows[r].getItem(0);
                    sum += rows[r].getItem(6).toLongLong();
                }
            return std::pair{ids, sum};
        };
        const auto shownTotal = [&] {
            return total(w).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toLongLong();
        };

        filterBox(w)->setText(QStringLiteral("商品1234"));
        QCOMPARE(list->rowCount(), n); // nothing matched on this thread yet
        const auto [ids, sum] = expected(QStringLiteral("商品1234"));
        QCOMPARE(ids.size(), 11);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(w), ids, 20000);
        QCOMPARE(status(w), QStringLiteral("11 / %1 件").arg(n));
        QCOMPARE(shownTotal(), sum);

        // Three keystrokes before the window's thread looks at its events again.
        for (const QString& typed :
             {QStringLiteral("商品9"), QStringLiteral("商品99"), QStringLiteral("商品999")})
            filterBox(w)->setText(typed);
        const auto last = expected(QStringLiteral("商品999"));
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(w), last.first, 20000);
        QTest::qWait(300);
        QCOMPARE(shownIds(w), last.first);
        QCOMPARE(status(w), QStringLiteral("%1 / %2 件").arg(last.first.size()).arg(n));
        QCOMPARE(shownTotal(), last.second);

        // A refresh keeps the selected row selected once the filtered rows are in again.
        w.resultList()->selectRow(5);
        const QString selected = list->index(5, 0).data().toString();
        QSignalSpy refreshed(&w, &GV000000::searchFinished);
        action(w, "refreshAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return refreshed.count() > 0; }, 30000));
        const auto selectedId = [&] {
            const QModelIndexList rows = w.resultList()->selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.first().data().toString() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(w), last.first, 20000);
        QCOMPARE(selectedId(), selected);

        // New words, then at once a new search: the list shows the new result filtered.
        db.exec(QStringLiteral("update GAVELO set TITLE = TITLE || '新' where rowid % 1000 = 0"));
        filterBox(w)->setText(QStringLiteral("新"));
        QSignalSpy searched(&w, &GV000000::searchFinished);
        action(w, "refreshAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0; }, 30000));
        const auto renewed = expected(QStringLiteral("新"));
        QCOMPARE(renewed.first.size(), n / 1000);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(w), renewed.first, 20000);
        QCOMPARE(status(w), QStringLiteral("%1 / %2 件").arg(n / 1000).arg(n));
    }

    // The CSV export, the report and the summary take the rows the filter shows, not every row.
    void exportAndSummaryFollowTheFilter() {
        FilterWindow f;
        auto& [db, dialogs, w] = f;
        filterBox(w)->setText(QStringLiteral("時計"));

        const QString csv = db.folder() + QStringLiteral("/out.csv");
        dialogs.answerFileDialogs({csv});
        action(w, "csvAction")->trigger();
        QVERIFY(waitIdle(w));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, the empty piece after the last line break
        const QStringList shown = shownIds(w);
        QCOMPARE(shown.size(), 2);
        // In the order shown (a sort the window remembers from an earlier test may have set it).
        for (int i = 0; i < 2; ++i)
            QVERIFY(lines[i + 1].startsWith('"' + shown[i].toLatin1() + '"'));

        const QString pdf = db.folder() + QStringLiteral("/report.pdf");
        dialogs.answerFileDialogs({pdf});
        action(w, "reportPdfAction")->trigger();
        QVERIFY(waitIdle(w));
        QVERIFY(QFileInfo::exists(pdf));
        if (!runsUnderWine()) { // poppler is a Linux program
            const QString text = pdfText(pdf);
            QVERIFY(text.contains(QStringLiteral("a1")) && text.contains(QStringLiteral("a3")));
            QVERIFY(!text.contains(QStringLiteral("a2")) && !text.contains(QStringLiteral("a4")));
        }

        bool seen = false;
        QTimer::singleShot(0, &w, [&] {
            auto* summary = qobject_cast<GV000300*>(QApplication::activeModalWidget());
            QVERIFY(summary);
            QVERIFY(child<QLabel>(*summary, "overviewLabel")
                        ->text()
                        .startsWith(QStringLiteral("2件　総計 13,000円")));
            seen = true;
            summary->accept();
        });
        action(w, "summaryAction")->trigger();
        QVERIFY(seen);
    }
};

GAVELO_ENDING_TEST_MAIN(TestQuickFilter)
#include "tst_quickfilter.moc"
