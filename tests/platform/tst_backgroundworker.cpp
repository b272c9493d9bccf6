/*
 * Runs small pieces of work through the worker and checks what reaches the starting thread:
 * progress, completion, cancellation and errors. The work bodies loop on atomic flags, so a test
 * decides when work may end instead of relying on its speed. Results arrive through handlers run
 * by this thread's event loop, which is why the tests wait with QTRY macros or qWait before they
 * read them. The later tests take the worker or its owner away while work is running and check
 * that the work is told to stop, that its completion is dropped and that it can still be waited
 * for.
 */
#include "platform/BackgroundWorker.h"
#include "platform/TaskThread.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

class TestBackgroundWorker : public QObject {
    Q_OBJECT
private slots:
    void deliversProgressAndCompletionOnStartingThread();
    void cancellationIsReadByTheWork();
    void failingWorkEndsWithItsMessage();
    void busyWorkerRefusesSecondStart();
    void destroyedWhileRunningDropsCompletion();
    void workersOnOneLongLivedThreadRunInTurn();
    void programEndWaitsForDetachedWork();
    // Qt Test pairs this with the slot of the same name without the suffix and runs that slot once
    // per row.
    void oneShotWorkerGoesByItself_data();
    void oneShotWorkerGoesByItself();
};

// Work started on a long-lived thread runs there, one run after the other in the order they
// were started (a later one waits for the earlier), and completes on the starting thread.
void TestBackgroundWorker::workersOnOneLongLivedThreadRunInTurn() {
    // Declared before the workers, so it is destroyed after them.
    TaskThread thread;
    std::atomic<bool> release{false};
    QList<int> order;
    QList<QThread*> threads;
    QMutex lock;
    auto work = [&](int n) {
        // n is copied because the parameter is gone by the time the work runs; the rest refers to
        // locals of the test, which outlive both runs.
        return [&, n](WorkerContext&) {
            // Only run 1 is held back. If run 2 did not wait its turn, it would append first and
            // order would be {2, 1}.
            while (n == 1 && !release)
                QThread::msleep(1);
            // Guards both lists in case the runs overlap, which is the very failure this test
            // looks for.
            QMutexLocker locked(&lock);
            order << n;
            threads << QThread::currentThread();
            return WorkResult::done();
        };
    };
    BackgroundWorker first(work(1)), second(work(2));
    first.setThread(&thread);
    second.setThread(&thread);
    int completed = 0;
    for (BackgroundWorker* w : {&first, &second})
        connect(w, &BackgroundWorker::runWorkerCompleted, this, [&](const WorkResult&) {
            QCOMPARE(QThread::currentThread(), this->thread());
            ++completed;
        });
    QVERIFY(first.runWorkerAsync());
    QVERIFY(second.runWorkerAsync());
    // Runs the event loop, so a completion that came too early would be delivered and counted
    // here.
    QTest::qWait(20);
    QCOMPARE(completed, 0); // the second waits for the first
    release = true;
    QTRY_COMPARE(completed, 2);
    QCOMPARE(order, QList<int>({1, 2}));
    QCOMPARE(threads.at(0), threads.at(1));
    QVERIFY(threads.at(0) != QThread::currentThread());
}

void TestBackgroundWorker::deliversProgressAndCompletionOnStartingThread() {
    QThread* workThread = nullptr;
    BackgroundWorker worker([&](WorkerContext& ctx) {
        workThread = QThread::currentThread();
        for (int i = 1; i <= 3; ++i)
            ctx.reportProgress(i * 100);
        return WorkResult::done();
    });
    QList<int> progress;
    QList<QThread*> handlerThreads;
    std::optional<WorkResult> result;
    connect(&worker, &BackgroundWorker::progressChanged, this, [&](int v) {
        progress << v;
        handlerThreads << QThread::currentThread();
    });
    connect(&worker, &BackgroundWorker::runWorkerCompleted, this, [&](const WorkResult& r) {
        result = r;
        handlerThreads << QThread::currentThread();
    });
    QVERIFY(worker.runWorkerAsync());
    // The work may already have returned here, so this needs the worker to stay busy until its
    // completion is delivered, which takes the event loop below.
    QVERIFY(worker.isBusy());
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isDone());
    QVERIFY(!worker.isBusy());
    QCOMPARE(progress, QList<int>({100, 200, 300})); // all progress arrives before the completion
    QVERIFY(workThread != QThread::currentThread());
    // Four entries if all went well: three from progress and one from the completion.
    for (QThread* t : handlerThreads)
        QCOMPARE(t, QThread::currentThread());
}

void TestBackgroundWorker::cancellationIsReadByTheWork() {
    std::atomic<bool> started{false};
    BackgroundWorker worker([&](WorkerContext& ctx) {
        started = true;
        while (!ctx.cancellationPending())
            QThread::msleep(1);
        return WorkResult::cancelled();
    });
    std::optional<WorkResult> result;
    connect(&worker, &BackgroundWorker::runWorkerCompleted, this, [&](const WorkResult& r) { result = r; });
    worker.runWorkerAsync();
    // Cancelling before the work has begun would test a different case, so wait until it is in its
    // loop.
    QTRY_VERIFY(started.load());
    worker.cancelAsync();
    QVERIFY(worker.cancellationPending());
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isCancelled());
}

void TestBackgroundWorker::failingWorkEndsWithItsMessage() {
    // The return type is spelled out because a body that only throws would be deduced as void.
    BackgroundWorker worker([](WorkerContext&) -> WorkResult { throw std::runtime_error("接続できません"); });
    std::optional<WorkResult> result;
    connect(&worker, &BackgroundWorker::runWorkerCompleted, this, [&](const WorkResult& r) { result = r; });
    worker.runWorkerAsync();
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isError());
    QCOMPARE(result->message, QStringLiteral("接続できません"));
}

void TestBackgroundWorker::busyWorkerRefusesSecondStart() {
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    BackgroundWorker worker([&](WorkerContext&) {
        ++runs;
        while (!release)
            QThread::msleep(1);
        return WorkResult::done();
    });
    int completions = 0;
    connect(&worker, &BackgroundWorker::runWorkerCompleted, this, [&](const WorkResult&) { ++completions; });
    QVERIFY(worker.runWorkerAsync());
    QVERIFY(!worker.runWorkerAsync());
    release = true;
    QTRY_COMPARE(completions, 1);
    // The refused start was not kept for later either: the work was entered once.
    QCOMPARE(runs.load(), 1);
}

void TestBackgroundWorker::destroyedWhileRunningDropsCompletion() {
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> finished{false};
    bool completed = false;
    {
        BackgroundWorker worker([&](WorkerContext& ctx) {
            while (!ctx.cancellationPending())
                QThread::msleep(1);
            sawCancel = true;
            ctx.reportProgress(1); // posts after the worker is gone must be harmless
            QThread::msleep(20);
            finished = true;
            return WorkResult::done();
        });
        connect(&worker, &BackgroundWorker::runWorkerCompleted, this,
                [&](const WorkResult&) { completed = true; });
        // The block ends right after the start, so the worker is destroyed while its work loops.
        // That loop has no other way out than the cancellation, so reaching the end shows that
        // destruction asks for it.
        worker.runWorkerAsync();
    }
    // The work still uses the flags above by reference, so the test must not return before this.
    QTRY_VERIFY(finished.load());
    QVERIFY(sawCancel.load());
    QTest::qWait(50);
    QVERIFY(!completed);
}

// What the program does at its end: the work of a worker destroyed while it ran is waited for,
// at most for the time given.
void TestBackgroundWorker::programEndWaitsForDetachedWork() {
    std::atomic<bool> release{false};
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<BackgroundWorker>([&release, ended](WorkerContext& ctx) {
        // Cancellation alone does not end this loop; release is needed too. That keeps the work
        // running past the short wait below, which therefore has to give up and return false.
        while (!ctx.cancellationPending() || !release)
            QThread::msleep(5);
        QThread::msleep(50); // what a query does before it returns: closing its connection
        *ended = true;
        return WorkResult::cancelled();
    });
    QVERIFY(worker->runWorkerAsync());
    worker.reset();
    QVERIFY(!BackgroundWorker::waitForRunningWork(std::chrono::milliseconds(50)));
    QVERIFY(!*ended);
    release = true;
    // The limit is far above the 50 ms the work still needs; ended being set afterwards shows the
    // wait covered that closing part.
    QVERIFY(BackgroundWorker::waitForRunningWork(std::chrono::seconds(30)));
    QVERIFY(*ended);
}

namespace {
// How a run ends. The two abandoned cases differ in where the call is made: from the test body, or
// from inside the worker's own signal.
enum class End { Completes, Abandoned, AbandonedInItsHandler, OwnerGone };
}

void TestBackgroundWorker::oneShotWorkerGoesByItself_data() {
    QTest::addColumn<int>("end");
    QTest::newRow("completes") << int(End::Completes);
    QTest::newRow("abandoned") << int(End::Abandoned);
    QTest::newRow("abandoned in its progress handler") << int(End::AbandonedInItsHandler);
    QTest::newRow("owner destroyed") << int(End::OwnerGone);
}

// Work started once: its worker is a child of the owner until the work has ended and its
// completion was delivered, then it is gone. Abandoned, or with its owner gone, the work is
// asked to stop and nothing more of it is delivered.
void TestBackgroundWorker::oneShotWorkerGoesByItself() {
    QFETCH(int, end);
    auto owner = std::make_unique<QObject>();
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QList<int> progress;
    int completions = 0;
    // Starts as an error, so the isDone check below can pass only if the completion handler
    // replaced it.
    WorkResult result = WorkResult::error("none");
    QPointer<BackgroundWorker> worker = BackgroundWorker::start(
        owner.get(),
        [release, sawCancel, finished](WorkerContext& ctx) {
            ctx.reportProgress(1);
            while (!*release && !ctx.cancellationPending())
                QThread::msleep(1);
            *sawCancel = ctx.cancellationPending();
            // Sent however the loop ended. It must arrive after a normal end and be dropped after
            // a cancelled one, so progress ends as {1, 2} or {1}.
            ctx.reportProgress(2);
            *finished = true;
            return WorkResult::done();
        },
        [&](const WorkResult& r) {
            ++completions;
            result = r;
        });
    QVERIFY(worker);
    QCOMPARE(worker->parent(), owner.get());
    // Connecting after the start loses nothing: report 1 is delivered by this thread's event loop,
    // which has not run since.
    connect(worker, &BackgroundWorker::progressChanged, this, [&](int value) {
        progress << value;
        if (value != 1)
            return;
        // Released from the handler of report 1, so the work cannot finish before that report was
        // seen.
        if (End(end) == End::Completes)
            *release = true;
        else if (End(end) == End::AbandonedInItsHandler)
            worker->abandon();
    });
    // value(0) gives 0 while the list is still empty, where at(0) would be out of range.
    QTRY_COMPARE(progress.value(0), 1);
    if (End(end) == End::Abandoned)
        worker->abandon();
    else if (End(end) == End::OwnerGone)
        owner.reset();

    QTRY_VERIFY(finished->load());
    // The QPointer turns null when the worker is deleted, whether by itself or along with its
    // owner.
    QTRY_VERIFY(worker.isNull());
    QTest::qWait(30); // room for a report that should not come
    if (End(end) == End::Completes) {
        QCOMPARE(completions, 1);
        QVERIFY(result.isDone());
        QCOMPARE(progress, QList<int>({1, 2}));
        QVERIFY(!sawCancel->load());
    } else {
        QCOMPARE(completions, 0);
        QCOMPARE(progress, QList<int>({1}));
        QVERIFY(sawCancel->load());
    }
    // The owner is null in the row that destroyed it.
    if (owner)
        QVERIFY(owner->findChildren<BackgroundWorker*>().isEmpty());
    // Leaves no work running into the next row.
    QVERIFY(BackgroundWorker::waitForRunningWork(std::chrono::seconds(30)));
}

// The guiless main sets up a QCoreApplication: the event loop the deliveries need, without a
// display.
QTEST_GUILESS_MAIN(TestBackgroundWorker)
#include "tst_backgroundworker.moc"
