/*
 * Switches a main window from one register to another, then runs its commands and compares what
 * they show or write with plain item lists. The same lists fill the registers and the CSV file and
 * give the expected IDs and sums, so both sides change together. Switched::run makes the switch
 * and leaves the window, the open path and the expected rows for the test to read, so it has to
 * succeed first. A second test keeps one register open and hides its rows with the filter instead.
 */
#include "MainWindowDriver.h"
#include "exchange/RegisterBackup.h"
#include "settings/Settings.h"
#include "store/DbMNG.h"
#include "summary/Totals.h"
#include "support/ChildLookup.h"
#include "support/EndingTestMain.h"
#include "support/PdfText.h"
#include "support/UnderWine.h"
#include "windows/summary/GV000300.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

// Every command that uses the listed rows uses those of the register open now: after 開く,
// 新規作成, a restore or an import, none of the rows listed before is exported, reported, summed
// or filtered, and with no row the command says so and writes nothing.
namespace {

struct Item {
    QString id;
    QString title;
    // Kept as text because it goes unchanged into the column and the CSV; totalOf reads it as a
    // number, and text that is no number would count as 0.
    QString total;
};

// Register A, open first; register B, opened or restored in its place; the CSV file imported into A.
const QList<Item> kA = {{"a1", "赤い品", "1000"}, {"a2", "青い品", "2000"}, {"a3", "赤い箱", "4000"}};
const QList<Item> kB = {{"b1", "赤い皿", "300"}, {"b2", "白い品", "500"}};
// IDs differ across the three lists because idsIn tells the sources apart by them. The sums differ
// too: 7000 for A, 800 for B and 7079 for A with the file, so a total left from another register
// shows.
const QList<Item> kCsv = {{"c1", "赤い鉢", "70"}, {"c2", "黒い品", "9"}};
// The word the quick filter holds: the first and third row of A, the first of B and of the file.
const QString kWord = QStringLiteral("赤い");

// Each item gets the next day of one month, a1 2015/03/01 and a3 2015/03/03, so a list of more
// than 31 items would give dates that don't exist.
void fill(const TempDatabase& db, const QList<Item>& items) {
    db.createTable();
    int day = 1;
    for (const Item& item : items)
        db.insertColumns({{0, item.id},
                          {1, item.title},
                          {6, item.total},
                          {11, QStringLiteral("2015/03/%1 10:00").arg(day++, 2, 10, QLatin1Char('0'))}});
}

// Sorted, so a comparison doesn't depend on the order in which the window lists its rows. With
// filtered set, kA gives a1 and a3.
QStringList idsOf(const QList<Item>& items, bool filtered = false) {
    QStringList ids;
    for (const Item& item : items)
        if (!filtered || item.title.contains(kWord))
            ids << item.id;
    ids.sort();
    return ids;
}

qint64 totalOf(const QList<Item>& items) {
    qint64 sum = 0;
    for (const Item& item : items)
        sum += item.total.toLongLong();
    return sum;
}

QStringList sorted(QStringList ids) {
    ids.sort();
    return ids;
}

QLineEdit* filterBox(const GV000000& w) {
    return w.findChild<QLineEdit*>(QStringLiteral("quickFilter"));
}

// The window is declared after the directory, the databases and the dialogs, so it is destroyed
// before them and never outlives the files it has open.
struct Switched {
    QTemporaryDir dir;
    TempDatabase a{QStringLiteral("a.gvb")};
    TempDatabase b{QStringLiteral("b.gvb")};
    RecordingDialogs dialogs;
    std::unique_ptr<GV000000> w;
    QString openPath; // the register open after the switch
    // Stays empty for "new"; the test takes its branches for a register without rows from that.
    QList<Item> expected;

    // Register A listed (with the filter word typed when filtered), then the switch.
    bool run(const QString& how, bool filtered) {
        // Both registers are filled before the window exists, since A is handed to its
        // constructor.
        fill(a, kA);
        fill(b, kB);
        w = std::make_unique<GV000000>(QStringList{a.path()});
        // Both conditions are needed: a window that has no register yet isn't searching either.
        if (!QTest::qWaitFor([&] { return w->getDbMNG() && !w->isSearching(); }, 60000))
            return false;
        // A has to be listed before the switch, or finding none of its rows afterwards would prove
        // nothing.
        if (sorted(shownIds(*w)) != idsOf(kA))
            return false;
        if (filtered) {
            filterBox(*w)->setText(kWord);
            if (sorted(shownIds(*w)) != idsOf(kA, true))
                return false;
        }

        if (how == QLatin1String("open")) {
            dialogs.answerFileDialogs({b.path()});
            action(*w, "openAction")->trigger();
            openPath = b.path();
            expected = kB;
        } else if (how == QLatin1String("new")) {
            openPath = dir.filePath(QStringLiteral("new.gvb"));
            dialogs.answerFileDialogs({openPath});
            action(*w, "newAction")->trigger();
        } else if (how == QLatin1String("restore")) {
            // B is packed into an archive and unpacked into another folder, so the restored b.gvb
            // has B's name and rows but a path of its own. The two answers are given in the order
            // archive, then target folder.
            const QString archive = dir.filePath(QStringLiteral("b.zip"));
            if (!RegisterBackup::write(b.path(), archive, nullptr).isDone())
                return false;
            const QString target = dir.filePath(QStringLiteral("restored"));
            QDir().mkpath(target);
            dialogs.answerFileDialogs({archive, target});
            action(*w, "restoreAction")->trigger();
            openPath = QDir(target).filePath(QStringLiteral("b.gvb"));
            expected = kB;
        } else {
            const QString csv = dir.filePath(QStringLiteral("in.csv"));
            QFile file(csv);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            // The header names the columns as the export does.
            file.write(QStringLiteral("\"%1\",\"%2\",\"%3\"\r\n")
                           .arg(DbMNG::SQL_AUCTIONID, DbMNG::SQL_TITLE, DbMNG::SQL_ORG_TOTALPRICE)
                           .toUtf8());
            for (const Item& item : kCsv)
                file.write(
                    QStringLiteral("\"%1\",\"%2\",\"%3\"\r\n").arg(item.id, item.title, item.total).toUtf8());
            // Closing writes out what is still buffered, before the window reads the file.
            file.close();
            dialogs.answerFileDialogs({csv});
            action(*w, "csvImportAction")->trigger();
            openPath = a.path();
            // An import adds to the register that is open, so A's three rows stay and the file's
            // two join them.
            expected = kA + kCsv;
        }
        // Whatever is still being read, no row of the register shown before is held any more.
        // (A restore and an import end in the background; the check below is theirs.)
        const bool opensAtOnce = how == QLatin1String("open") || how == QLatin1String("new");
        // Checked straight after the trigger, before events are processed again. No DbMNG yet is
        // accepted here; the return below requires one.
        if (opensAtOnce && w->getDbMNG() &&
            QFileInfo(w->getDbMNG()->getDbFilePath().value_or(QString())) != QFileInfo(openPath))
            return false;
        // The background task is waited for first: a search that follows from its end would be
        // missed if the waits were the other way round.
        if (!waitIdle(*w) || !QTest::qWaitFor([&] { return !w->isSearching(); }, 60000))
            return false;
        // The window's path and its DbMNG's path must both name the expected file. Comparing
        // QFileInfo rather than text lets native and forward separators match.
        return w->getDbFilePath() && QFileInfo(*w->getDbFilePath()) == QFileInfo(openPath) && w->getDbMNG() &&
               QFileInfo(w->getDbMNG()->getDbFilePath().value_or(QString())) == QFileInfo(openPath);
    }
};

// The IDs of every row of the three sources that a text holds.
QStringList idsIn(const QString& text) {
    // A plain substring search, so an ID counts wherever it stands in the text, and once however
    // often it occurs.
    QStringList found;
    for (const QList<Item>* items : {&kA, &kB, &kCsv})
        for (const Item& item : *items)
            if (text.contains(item.id))
                found << item.id;
    found.sort();
    return found;
}

// Compared with startsWith, so the message may go on after this sentence.
const QString kNoRowsToWrite = QStringLiteral("出力する行がありません。");

} // namespace

class TestRegisterRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each data row too, so settings stored by one row don't reach the next.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).clear(); }
    void cleanupTestCase() { QSettings(Settings::filePath(), QSettings::NativeFormat).clear(); }

    void commandsUseTheOpenRegister_data() {
        // Four ways to switch times five commands make twenty rows, named like "open, summary".
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("command");
        for (const char* how : {"open", "new", "restore", "import"})
            for (const char* command : {"summary", "csv", "report", "filter", "total"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(how), QLatin1String(command))))
                    << QString::fromLatin1(how) << QString::fromLatin1(command);
    }
    void commandsUseTheOpenRegister() {
        QFETCH(QString, how);
        QFETCH(QString, command);
        Switched s;
        // The filter word is typed for the filter command only; the other commands are to see
        // every row.
        QVERIFY2(s.run(how, command == QLatin1String("filter")),
                 qPrintable(s.dialogs.messages.isEmpty() ? QString() : s.dialogs.lastMessage().text));
        GV000000& w = *s.w;
        RecordingDialogs& dialogs = s.dialogs;
        const QStringList ids = idsOf(s.expected);
        // Drops what the switch itself recorded, so the counts below are of the command alone.
        dialogs.clear();

        if (command == QLatin1String("filter")) {
            // The words typed stay and narrow the new rows; the count is of the new register.
            QCOMPARE(filterBox(w)->text(), kWord);
            QCOMPARE(sorted(shownIds(w)), idsOf(s.expected, true));
            // After an import this reads "3 / 5 件": a1, a3 and c1 out of five rows. A new register
            // gives "0 / 0 件".
            QCOMPARE(child<QLabel>(w, "statusLabel")->text(),
                     QStringLiteral("%1 / %2 件").arg(idsOf(s.expected, true).size()).arg(ids.size()));
        } else if (command == QLatin1String("total")) {
            QCOMPARE(sorted(shownIds(w)), ids);
            QCOMPARE(child<QLabel>(w, "statusLabel")->text(), QStringLiteral("%1件").arg(ids.size()));
            const QLabel* total = child<QLabel>(w, "totalLabel");
            // The label may be hidden only when the register has no rows; if it is visible even
            // then, it must show a sum of 0.
            if (!total->isHidden() || !ids.isEmpty())
                QCOMPARE(total->text(), Totals::totalText(AmountSum{totalOf(s.expected), 0}));
        } else if (command == QLatin1String("summary")) {
            std::optional<SpendingSummary> shown;
            // Queued before the trigger because a modal window holds up the trigger until it is
            // closed; the timer fires in that window's event loop, copies the summary and accepts
            // it.
            QTimer::singleShot(0, &w, [&] {
                if (auto* summary = qobject_cast<GV000300*>(QApplication::activeModalWidget())) {
                    shown = summary->summary();
                    summary->accept();
                }
            });
            action(w, "summaryAction")->trigger();
            if (ids.isEmpty()) {
                QVERIFY(!shown);
                QCOMPARE(dialogs.messages.size(), 1);
                QVERIFY(dialogs.lastMessage().text.startsWith(QStringLiteral("集計する行がありません。")));
            } else {
                QVERIFY(shown);
                QCOMPARE(shown->rows, ids.size());
                QCOMPARE(shown->total, totalOf(s.expected));
            }
        } else {
            const bool csv = command == QLatin1String("csv");
            const QString target =
                s.dir.filePath(csv ? QStringLiteral("out.csv") : QStringLiteral("out.pdf"));
            // An answer is ready even for the empty register, where the check is that no file
            // dialog was opened to use it.
            dialogs.answerFileDialogs({target});
            action(w, csv ? "csvAction" : "reportPdfAction")->trigger();
            QVERIFY(waitIdle(w));
            if (ids.isEmpty()) {
                QVERIFY(dialogs.fileDialogs.isEmpty());
                QCOMPARE(dialogs.messages.size(), 1);
                QVERIFY(dialogs.lastMessage().text.startsWith(kNoRowsToWrite));
                QVERIFY(!QFile::exists(target));
            } else if (csv) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // The IDs are ASCII, so Latin-1 is enough to find them; the titles are not looked
                // at.
                QCOMPARE(idsIn(QString::fromLatin1(file.readAll())), ids);
            } else {
                QVERIFY(QFile::exists(target));
                if (!runsUnderWine()) // poppler is a Linux program
                    QCOMPARE(idsIn(pdfText(target)), ids);
            }
        }
    }

    // A filter that hides every row leaves nothing to use: no command falls back to every row.
    void noShownRowIsNoRowToUse_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("told");
        // The report and the print preview: tst_reportcommands.
        QTest::newRow("CSV出力") << "csvAction" << kNoRowsToWrite;
        QTest::newRow("選択した行をCSV出力") << "csvSelectionAction" << kNoRowsToWrite;
        QTest::newRow("集計") << "summaryAction" << QStringLiteral("集計する行がありません。");
    }
    void noShownRowIsNoRowToUse() {
        QFETCH(QString, command);
        QFETCH(QString, told);
        TempDatabase db;
        fill(db, kA);
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        QVERIFY(QTest::qWaitFor([&] { return w.getDbMNG() && !w.isSearching(); }, 60000));
        // No title in kA contains this text, so the list is empty while the register still holds
        // three rows.
        filterBox(w)->setText(QStringLiteral("どこにもない"));
        QCOMPARE(shownIds(w), QStringList());
        bool modal = false;
        // Notes a modal window and closes it, so that one opened by mistake fails the check below
        // instead of blocking the trigger.
        QTimer::singleShot(0, &w, [&] {
            if (QWidget* shown = QApplication::activeModalWidget()) {
                modal = true;
                shown->close();
            }
        });
        action(w, qPrintable(command))->trigger();
        // Lets a background task, if one was started after all, end before the checks.
        QVERIFY(waitIdle(w));
        QVERIFY(!modal);
        QVERIFY(dialogs.fileDialogs.isEmpty());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.lastMessage().text.startsWith(told), qPrintable(dialogs.lastMessage().text));
    }
};

GAVELO_ENDING_TEST_MAIN(TestRegisterRows)
#include "tst_registerrows.moc"
