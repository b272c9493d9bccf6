#pragma once

#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// Driving the main window as a user does: its commands, a search through its form, its
// background work waited for or held.
inline QAction* action(const GV000000& w, const char* name) {
    QAction* a = w.findChild<QAction*>(QLatin1String(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Until the window's export, import, backup or report has ended, and the listing an import
// starts after it too (a reader of the file beside the test's own can make the test's read fail
// busy on Windows).
inline bool waitIdle(const GV000000& w) {
    return QTest::qWaitFor([&] { return !w.exchangeTask()->isBusy() && !w.isSearching(); }, 60000);
}

// The auction IDs of the list's rows, as shown.
inline QStringList shownIds(const GV000000& w) {
    const QAbstractItemModel* list = w.resultList()->model();
    QStringList ids;
    for (int r = 0; r < list->rowCount(); ++r)
        ids << list->index(r, 0).data().toString();
    return ids;
}

// A search over the whole file, run through the window's own command and waited for.
inline void searchAll(GV000000& w) {
    QSignalSpy finished(&w, &GV000000::searchFinished);
    QTimer::singleShot(
        0, &w, [&w] { w.searchForm()->findChild<QPushButton*>(QStringLiteral("decideButton"))->click(); });
    action(w, "searchAction")->trigger();
    // The listing that opening the register started may end while the form is up; the form's
    // own search ends last.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0 && !w.isSearching(); }, 60000));
}

// The listing of the whole register that opening it starts, waited for.
inline void waitListed(const GV000000& w) {
    QVERIFY(QTest::qWaitFor([&] { return w.getDbMNG() && !w.isSearching(); }, 60000));
    QCoreApplication::processEvents();
}

// The main window over a register of that many synthetic rows.
struct RegisterWindow {
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w;

    // Once the listing that opening the register starts has ended: a test that then writes to
    // the file meets no reader's lock.
    explicit RegisterWindow(int rows) : w(QStringList{fill(db, rows)}) {
        if (!QTest::qWaitFor([this] { return !w.isSearching(); }, 60000))
            qWarning("the listing of the register did not end");
    }
    static QString fill(const TempDatabase& db, int rows) {
        db.createTable();
        db.insertSyntheticRows(rows);
        return db.path();
    }
};

// Holds every piece of work at its start until it is cancelled or let go, so that what the
// test does meanwhile meets running work however fast the machine writes.
class HeldWork {
public:
    HeldWork() {
        ExchangeTask::setStartGateForTesting([released = released_](WorkerContext& context) {
            while (!*released && !context.cancellationPending())
                QThread::msleep(1);
        });
    }
    ~HeldWork() {
        letGo();
        ExchangeTask::setStartGateForTesting({});
    }
    void letGo() { *released_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};
