#include "store/ProgressTable.h"
#include "support/ChildLookup.h"
#include "support/ReadOnlyPath.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/GV000000.h"
#include "windows/main/ProgressFilter.h"
#include "windows/main/ProgressMenu.h"
#include "windows/main/ResultSorter.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The list's 状態 column and menu: a step set on the selected rows from the list is stored at
// once and shown again after a restart; a payment past its due date is marked; a register
// that may not be written shows its progress without the menu; one never given a progress is
// left byte for byte as it was.

namespace {

QByteArray fileHash(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Rows a1 to a4 with totals, and one without an auction ID.
void fillRegister(const TempDatabase& db) {
    db.createTable();
    for (int i = 1; i <= 4; ++i)
        db.insertColumns({{0, QStringLiteral("a%1").arg(i)},
                          {1, QStringLiteral("品物%1").arg(i)},
                          {6, QString::number(i * 1000)},
                          {11, QStringLiteral("2026/12/%1 12:00").arg(10 + i)}});
    db.insertColumns({{1, QStringLiteral("番号なし")}, {6, QStringLiteral("500")}});
}

// The search form's search over every row, once the listing that opening the register started
// has ended.
void search(GV000000& w) {
    QVERIFY(QTest::qWaitFor([&] { return !w.isSearching(); }, 60000));
    QSignalSpy finished(&w, &GV000000::searchFinished);
    QTimer::singleShot(0, &w, [&w] { child<QPushButton>(*w.searchForm(), "decideButton")->click(); });
    child<QAction>(w, "searchAction")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0 && !w.isSearching(); }, 60000));
}

int columnOf(const QAbstractItemModel& model, const QString& caption) {
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    return -1;
}

// The shown row of an auction ID ("" for the row without one), or -1.
int rowOf(const QAbstractItemModel& model, const QString& id) {
    const int idColumn = columnOf(model, QStringLiteral("オークションID"));
    const int title = columnOf(model, QStringLiteral("タイトル"));
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString shown = model.index(r, idColumn).data().toString();
        if (shown == id &&
            (!id.isEmpty() || model.index(r, title).data().toString() == QStringLiteral("番号なし")))
            return r;
    }
    return -1;
}

QString stateOf(const GV000000& w, const QString& id) {
    const QAbstractItemModel& model = *w.resultList()->model();
    return model.index(rowOf(model, id), columnOf(model, QStringLiteral("状態"))).data().toString();
}

void select(GV000000& w, const QStringList& ids) {
    QTableView* list = w.resultList();
    list->clearSelection();
    for (const QString& id : ids)
        list->selectionModel()->select(list->model()->index(rowOf(*list->model(), id), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The menu is opened from the list, which settles the row commands for the selection.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
}

// The auction IDs in the order shown ("" for the row without one).
QStringList shownIds(const GV000000& w) {
    const QAbstractItemModel& model = *w.resultList()->model();
    const int idColumn = columnOf(model, QStringLiteral("オークションID"));
    QStringList ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.index(r, idColumn).data().toString();
    return ids;
}

// The auction IDs listed, sorted.
QStringList listedIds(const GV000000& w) {
    QStringList ids = shownIds(w);
    ids.sort();
    return ids;
}

// a1 未入金 past its due date, a2 入金済, a3 受取済; a4 and the row without an ID have none.
void storeMixedProgress(const TempDatabase& db) {
    const QDate today = QDate::currentDate();
    PurchaseProgress late;
    late.dueDate = today.addDays(-3);
    PurchaseProgress paid;
    paid.moveTo(ProgressStep::Paid, today);
    PurchaseProgress received = paid;
    received.moveTo(ProgressStep::Received, today);
    QVERIFY(ProgressTable(db.path()).store({{"a1", late}, {"a2", paid}, {"a3", received}}).isDone());
}

QAction* stepAction(GV000000& w, ProgressStep step) {
    return child<QAction>(*w.progressMenu()->menu(),
                          qPrintable(QStringLiteral("progressStep%1").arg(int(step))));
}

} // namespace

class TestProgressList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Marked 入金済 from the list, two rows at once: stored, shown at once, shown again by the
    // next start of the program; the column stands after 総計.
    void markFromListSeenAfterRestart() {
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        {
            GV000000 w({db.path()});
            w.show();
            search(w);
            QHeaderView* header = w.resultList()->horizontalHeader();
            const QAbstractItemModel& model = *w.resultList()->model();
            QCOMPARE(header->visualIndex(columnOf(model, QStringLiteral("状態"))),
                     header->visualIndex(columnOf(model, QStringLiteral("総計"))) + 1);
            QCOMPARE(stateOf(w, "a1"), QString());
            select(w, {"a1", "a3"});
            QAction* paid = stepAction(w, ProgressStep::Paid);
            QVERIFY(w.progressMenu()->menuAction()->isEnabled());
            paid->trigger();
            QVERIFY(dialogs.messages.isEmpty());
            QCOMPARE(stateOf(w, "a1"), QStringLiteral("入金済"));
            QCOMPARE(stateOf(w, "a3"), QStringLiteral("入金済"));
            QCOMPARE(stateOf(w, "a2"), QString());
            // The row without an auction ID can get none: the user is told, nothing is stored.
            select(w, {""});
            stepAction(w, ProgressStep::Shipped)->trigger();
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY(dialogs.lastMessage().text.startsWith(QStringLiteral("オークションIDのない行")));
            w.hide();
        }
        ProgressTable::Progresses stored;
        QVERIFY(ProgressTable(db.path()).readAll(stored).isDone());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.value("a1").dateOf(ProgressStep::Paid), QDate::currentDate());

        GV000000 again({db.path()});
        again.show();
        search(again);
        QCOMPARE(stateOf(again, "a3"), QStringLiteral("入金済"));
        QCOMPARE(stateOf(again, "a4"), QString());
    }

    // A click on 状態 lists the rows by their step, 未入金 first, and the rows without a progress
    // last; rows at one step keep the order they were listed in. A second click turns the steps
    // round (the rows without one still last). The order holds for the next search and for the
    // next start of the program, with its mark on the column.
    void headerSortsBySteps() {
        TempDatabase db;
        fillRegister(db);
        PurchaseProgress unpaid;
        PurchaseProgress paid;
        paid.moveTo(ProgressStep::Paid, QDate::currentDate());
        QVERIFY(ProgressTable(db.path()).store({{"a1", paid}, {"a2", unpaid}, {"a3", paid}}).isDone());
        RecordingDialogs dialogs;
        const QStringList bySteps{"a2", "a3", "a1", "a4", ""};
        const QStringList byStepsTurned{"a3", "a1", "a2", "a4", ""};
        const auto markedOnState = [](const GV000000& w, Qt::SortOrder order) {
            const QHeaderView* header = w.resultList()->horizontalHeader();
            return header->isSortIndicatorShown() &&
                   header->sortIndicatorSection() ==
                       columnOf(*w.resultList()->model(), QStringLiteral("状態")) &&
                   header->sortIndicatorOrder() == order;
        };
        {
            GV000000 w({db.path()});
            w.show();
            // This window sorts in the background, as it does a large result.
            w.sorter()->setBackgroundFrom(0);
            const auto shownBecome = [&w](const QStringList& ids) {
                return QTest::qWaitFor([&] { return shownIds(w) == ids; }, 10000);
            };
            search(w);
            // Latest end first; the row without an end time last.
            QCOMPARE(shownIds(w), (QStringList{"a4", "a3", "a2", "a1", ""}));
            QHeaderView* header = w.resultList()->horizontalHeader();
            const int state = columnOf(*w.resultList()->model(), QStringLiteral("状態"));
            emit header->sectionClicked(state);
            QVERIFY(shownBecome(bySteps));
            QVERIFY(markedOnState(w, Qt::AscendingOrder));
            emit header->sectionClicked(state);
            QVERIFY(shownBecome(byStepsTurned));
            QVERIFY(markedOnState(w, Qt::DescendingOrder));
            search(w);
            QVERIFY(shownBecome(byStepsTurned));
            QVERIFY(markedOnState(w, Qt::DescendingOrder));
            // Another column's click takes over as before.
            emit header->sectionClicked(columnOf(*w.resultList()->model(), QStringLiteral("オークションID")));
            QVERIFY(shownBecome({"", "a1", "a2", "a3", "a4"}));
            emit header->sectionClicked(state);
            QVERIFY(shownBecome({"a2", "a1", "a3", "", "a4"}));
            emit header->sectionClicked(state);
            QVERIFY(shownBecome({"a1", "a3", "a2", "", "a4"}));
            w.hide();
        }
        GV000000 again({db.path()});
        again.show();
        search(again);
        QCOMPARE(shownIds(again), byStepsTurned);
        QVERIFY(markedOnState(again, Qt::DescendingOrder));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // 未入金 past its due date is marked in red; due today or not yet, it is not.
    void overduePaymentIsMarked() {
        TempDatabase db;
        fillRegister(db);
        const QDate today = QDate::currentDate();
        PurchaseProgress late;
        late.dueDate = today.addDays(-1);
        PurchaseProgress dueToday;
        dueToday.dueDate = today;
        PurchaseProgress paidLate = late;
        paidLate.moveTo(ProgressStep::Paid, today);
        QVERIFY(ProgressTable(db.path()).store({{"a1", late}, {"a2", dueToday}, {"a3", paidLate}}).isDone());
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        search(w);
        QCOMPARE(stateOf(w, "a1"), QStringLiteral("未入金 ●期限超過"));
        QCOMPARE(stateOf(w, "a2"), QStringLiteral("未入金"));
        QCOMPARE(stateOf(w, "a3"), QStringLiteral("入金済"));
        const QAbstractItemModel& model = *w.resultList()->model();
        const int state = columnOf(model, QStringLiteral("状態"));
        QCOMPARE(model.index(rowOf(model, "a1"), state).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(0xc0, 0x00, 0x00));
        QVERIFY(!model.index(rowOf(model, "a2"), state).data(Qt::ForegroundRole).isValid());
    }

    // The choice beside the filter box narrows the rows by their progress, with the typed words
    // or alone; the status bar counts the rows shown.
    void filterByProgress_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("every row") << "状態：すべて"
                                   << "" << QStringList{"", "a1", "a2", "a3", "a4"};
        QTest::newRow("open only") << "未完了のみ"
                                   << "" << QStringList{"a1", "a2"};
        QTest::newRow("one step") << "入金済"
                                  << "" << QStringList{"a2"};
        QTest::newRow("received") << "受取済"
                                  << "" << QStringList{"a3"};
        QTest::newRow("no one rated") << "評価済"
                                      << "" << QStringList{};
        QTest::newRow("overdue") << "支払期限超過"
                                 << "" << QStringList{"a1"};
        QTest::newRow("no progress") << "進捗なし"
                                     << "" << QStringList{"", "a4"};
        QTest::newRow("no progress, with a word") << "進捗なし"
                                                  << "品物" << QStringList{"a4"};
        QTest::newRow("open, with a word") << "未完了のみ"
                                           << "品物2" << QStringList{"a2"};
    }
    void filterByProgress() {
        QFETCH(QString, entry);
        QFETCH(QString, words);
        QFETCH(QStringList, listed);
        TempDatabase db;
        fillRegister(db);
        storeMixedProgress(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        search(w);
        child<QLineEdit>(w, "quickFilter")->setText(words);
        auto* filter = child<QComboBox>(w, "progressFilter");
        filter->setCurrentIndex(filter->findText(entry));
        QVERIFY(filter->currentIndex() >= 0);
        QCOMPARE(listedIds(w), listed);
        if (filter->currentIndex() > 0 || !words.isEmpty())
            QCOMPARE(child<QLabel>(w, "statusLabel")->text(), QStringLiteral("%1 / 5 件").arg(listed.size()));
    }

    // A row marked 受取済 while only the open ones are shown leaves the list; the search form's
    // 状態 criterion sets the choice for the rows it brings, and a search without it lists all.
    void openRowsFollowChangesAndTheSearchForm() {
        TempDatabase db;
        fillRegister(db);
        storeMixedProgress(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        GV000200& form = *w.searchForm();
        child<QCheckBox>(form, "progressBox")->setChecked(true);
        auto* combo = child<QComboBox>(form, "progressCombo");
        combo->setCurrentIndex(combo->findText(QStringLiteral("未完了のみ")));
        search(w);
        QCOMPARE(child<QComboBox>(w, "progressFilter")->currentText(), QStringLiteral("未完了のみ"));
        QCOMPARE(listedIds(w), (QStringList{"a1", "a2"}));
        select(w, {"a2"});
        stepAction(w, ProgressStep::Received)->trigger();
        QCOMPARE(listedIds(w), QStringList{"a1"});

        child<QCheckBox>(form, "progressBox")->setChecked(false);
        search(w);
        QCOMPARE(child<QComboBox>(w, "progressFilter")->currentIndex(), 0);
        QCOMPARE(listedIds(w).size(), 5);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The status bar and 集計 count the rows shown per step, and what is still to be paid for
    // those at 未入金; a register without progress shows no such counts.
    void countsPerStep() {
        TempDatabase db;
        fillRegister(db);
        storeMixedProgress(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        search(w);
        auto* counts = child<QLabel>(w, "progressCounts");
        QVERIFY(counts->isVisible());
        QCOMPARE(counts->text(),
                 QStringLiteral("進捗：未入金 1（期限超過 1）・入金済 1・発送済 0・受取済 1・評価済 0"
                                "　未払い 1,000円"));
        select(w, {"a4"});
        stepAction(w, ProgressStep::Unpaid)->trigger();
        QCOMPARE(counts->text(),
                 QStringLiteral("進捗：未入金 2（期限超過 1）・入金済 1・発送済 0・受取済 1・評価済 0"
                                "　未払い 5,000円"));
        auto* filter = child<QComboBox>(w, "progressFilter");
        filter->setCurrentIndex(filter->findText(QStringLiteral("受取済")));
        QCOMPARE(counts->text(),
                 QStringLiteral("進捗：未入金 0・入金済 0・発送済 0・受取済 1・評価済 0　未払い 0円"));

        QString summaryLine;
        QTimer::singleShot(0, &w, [&] {
            QWidget* summary = QApplication::activeModalWidget();
            QVERIFY(summary && summary->objectName() == "GV000300");
            summaryLine = child<QLabel>(*summary, "progressLine")->text();
            summary->close();
        });
        child<QAction>(w, "summaryAction")->trigger();
        QCOMPARE(summaryLine, counts->text());

        TempDatabase plain;
        fillRegister(plain);
        GV000000 other({plain.path()});
        other.show();
        search(other);
        QVERIFY(!child<QLabel>(other, "progressCounts")->isVisible());
    }

    // Opened, searched, listed and a row selected: a register without progress is not changed.
    void untouchedRegisterStaysByteIdentical() {
        TempDatabase db;
        fillRegister(db);
        const QByteArray before = fileHash(db.path());
        {
            RecordingDialogs dialogs;
            GV000000 w({db.path()});
            w.show();
            search(w);
            select(w, {"a2"});
            w.hide();
        }
        QCOMPARE(fileHash(db.path()), before);
    }

    // A register the program may not write lists its progress; the menu stays off.
    void readOnlyRegisterShowsProgressOnly() {
        TempDatabase db;
        fillRegister(db);
        QVERIFY(
            ProgressTable(db.path()).moveTo({"a2"}, ProgressStep::Received, QDate::currentDate()).isDone());
        ReadOnlyPath locked(db.path());
        if (!locked.made())
            QSKIP("no way to make the file read-only here");
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        search(w);
        QCOMPARE(stateOf(w, "a2"), QStringLiteral("受取済"));
        select(w, {"a2"});
        QVERIFY(w.resultList()->selectionModel()->hasSelection());
        QVERIFY(!w.progressMenu()->menuAction()->isEnabled());
        QVERIFY(!w.progressMenu()->moveSelected(ProgressStep::Rated));
        QCOMPARE(stateOf(w, "a2"), QStringLiteral("受取済"));
    }
};

QTEST_MAIN(TestProgressList)
#include "tst_progresslist.moc"
